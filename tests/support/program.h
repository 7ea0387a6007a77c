// The programs that scenario tests start. Natively, those of this build; when the variable
// TQ_TEST_WINDOWS_BIN names the Windows build's bin/ folder, its .exe programs under wine:
// the same tests with the same expectations, so the Windows programs must behave alike.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The Windows build's bin/ folder, or "" for a native run.
inline std::string tq_windows_bin() {
    const char* dir = std::getenv("TQ_TEST_WINDOWS_BIN");
    return dir ? dir : "";
}

inline bool tq_windows_programs() {
    return !tq_windows_bin().empty();
}

// The file of a program of the build under test ("tqworm-headless", "tqtool").
inline std::string tq_program_file(const std::string& name) {
    if (tq_windows_programs()) return tq_windows_bin() + "/" + name + ".exe";
    return std::string(TQ_BIN_DIR) + "/" + name;
}

// A program file as the start of a shell command, quoted; under wine for a Windows program.
inline std::string tq_command_for(const std::string& file) {
    if (!tq_windows_programs()) return "'" + file + "'";
    return "'" TQ_SOURCE_DIR "/dist/windows/wine_run.sh' '" + file + "'";
}

// The start of a shell command that runs the named program of the build under test.
inline std::string tq_command(const std::string& name) {
    return tq_command_for(tq_program_file(name));
}

// Where the programs under test look for an installed archive: the data folder, and the same
// from their own folder (the Windows build writes its own beside its bin/).
inline std::string tq_layout(int line, const char* native) {
    if (!tq_windows_programs()) return native;
    std::ifstream in(tq_windows_bin() + "/../test-layout.txt");
    std::string text;
    for (int i = 0; i <= line && std::getline(in, text); ++i) {
    }
    return text;
}
inline std::string tq_data_dir() {
    return tq_layout(0, TQ_DATA_DIR);
}
inline std::string tq_data_from_bin() {
    return tq_layout(1, TQ_DATA_FROM_BIN);
}

// A path of this machine as the program under test names it: under wine, the folder "/"
// is the drive Z: and names use backslashes (what the program joins on stays as it is).
inline std::string tq_program_path(const std::string& path) {
    if (!tq_windows_programs()) return path;
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// What a program printed, as the tests compare it: a Windows program ends its text lines with
// CR LF on standard output and error, as Windows text does.
inline std::string tq_printed(std::string text) {
    if (!tq_windows_programs()) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}
