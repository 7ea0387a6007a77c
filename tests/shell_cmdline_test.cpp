// The command line of a Linux program (--help, --version, unknown options) and where the
// settings file lives in each case, through the headless program run in a sandbox with its
// own HOME and XDG_DATA_HOME.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// The tests that need the archive skip themselves when it is absent and otherwise copy it into
// their sandbox, because its place there is what decides where the settings file goes.
const fs::path real_archive = fs::path(TQ_BIN_DIR) / "tq.rhf";

// Quits through the menu from the intro: two keys for the intro, Down to QUIT, Enter.
const char* const quit_script =
    "5 key 0x1C\n300 key 0x1C\n600 key 0x50\n610 key 0x50\n620 key 0x50\n630 key 0x50\n"
    "640 key 0x50\n650 key 0x50\n660 key 0x1C\n";

// The settings file named by --help (the line above its description) and the reason.
void help_settings(const std::string& help, std::string& path, std::string& why) {
    // This newline ends the path's line, so desc is one past the path's last character.
    size_t desc = help.find("\n      settings and the hall of fame");
    // The search starts at desc - 1 because the text at desc also begins with a newline and two
    // spaces and would match itself.
    size_t start = help.rfind("\n  ", desc - 1);
    // The 3 skips the newline and the two spaces. With start 0 and desc 12, the path is the 9
    // characters from index 3, as in "/a/tq.cfg".
    path = start == std::string::npos ? "" : help.substr(start + 3, desc - start - 3);
    // Searching from desc passes over any "because" earlier in the help. The 8 below is the length
    // of "because " with its space, and the reason runs to the end of that line.
    size_t because = help.find("because ", desc);
    why = because == std::string::npos
              ? ""
              : help.substr(because + 8, help.find('\n', because) - because - 8);
}

TEST(ShellCmdline, HelpAndVersionAnswerAtOnceWithoutAWindow) {
    if (!fs::exists(real_archive)) GTEST_SKIP() << "no packed archive";
    sandbox box;
    fs::copy_file(real_archive, box.root / "bin" / "tq.rhf");
    for (const char* words : {"--help", "-h", "-nosound --help --version"}) {
        SCOPED_TRACE(words);
        std::string out, err;
        EXPECT_EQ(box.exec("", std::string("--log log.txt -- ") + words, &out, &err), 0);
        EXPECT_EQ(out.rfind("usage: tqworm [-nosound] [-file LEVELS.TXT]", 0), 0u) << out;
        // The manual page is Linux's; a Windows player has the README.
        const char* manual = tq_windows_programs() ? "README.txt" : "man 6 tqworm";
        for (const char* part : {"-nosound", "-file FILE", "Files:", "tq.rhf", "tq.cfg",
                                 "Keys:", "Shift", "Esc", manual})
            EXPECT_NE(out.find(part), std::string::npos) << part;
        EXPECT_EQ(err, "");
        // Nothing of start-up ran: not even the console's banner.
        EXPECT_EQ(sandbox::slurp(box.run / "log.txt"), "");
    }
    // The game's word after "--", the runner's own --version, and the content tool's.
    struct {
        const char* program;
        const char* words;
        const char* version;
    } builds[] = {{"tqworm-headless", "-- --version", "V1.11\n"},
                  {"tqworm110-headless", "-- --version", "V1.10\n"},
                  {"tqworm-headless", "--version", "V1.11\n"},
                  {"tqworm110-headless", "--log log.txt --version", "V1.10\n"},
                  {"tqtool", "--version", "V1.11\n"}};
    for (const auto& b : builds) {
        SCOPED_TRACE(std::string(b.program) + " " + b.words);
        sandbox one(b.program);
        std::string out, err;
        EXPECT_EQ(one.exec("", b.words, &out, &err), 0);
        EXPECT_EQ(out, b.version);
        EXPECT_EQ(err, "");
    }
}

// The content tool's list of commands: on standard output when asked for, on standard error
// (and a failing status) after a mistake.
TEST(ShellCmdline, ToolCommandsListedOnRequestAndAfterAMistake) {
    struct {
        const char* words;
        int status;
        bool to_out;
    } cases[] = {{"--help", 0, true}, {"help", 0, true}, {"", 2, false}, {"no-such", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        sandbox one("tqtool");
        std::string out, err;
        EXPECT_EQ(one.exec("", c.words, &out, &err), c.status);
        const std::string& list = c.to_out ? out : err;
        EXPECT_NE(list.find("usage: tqtool COMMAND ...\n"), std::string::npos) << list;
        EXPECT_NE(list.find("  tqtool pack CONTENT_DIR"), std::string::npos) << list;
        EXPECT_NE(list.find("  tqtool --version"), std::string::npos) << list;
        EXPECT_EQ((c.to_out ? err : out), "");
    }
}

TEST(ShellCmdline, UnknownOptionsAreReportedAndIgnored) {
    if (!fs::exists(real_archive)) GTEST_SKIP() << "no packed archive";
    sandbox box;
    fs::copy_file(real_archive, box.run / "tq.rhf");
    std::string out, err;
    // "-FILE" is not -file; "-file -x" names a file called "-x" (so start-up stops there);
    // the scaling words are known to every build (one without a window ignores them).
    EXPECT_EQ(box.exec("",
                       "--script /dev/null --log log.txt --max-ticks 50 -- -bogus -FILE "
                       "stray -nosound -integer -stretch --nope",
                       &out, &err),
              0);
    EXPECT_EQ(err,
              "tqworm: unknown option -bogus ignored (tqworm --help lists them)\n"
              "tqworm: unknown option -FILE ignored (tqworm --help lists them)\n"
              "tqworm: unknown option --nope ignored (tqworm --help lists them)\n");
    std::string log = sandbox::slurp(box.run / "log.txt");
    EXPECT_NE(log.find(". obj_patch OK\n* sound is disabled\n. processing levels...OK\n"),
              std::string::npos)
        << log;

    EXPECT_EQ(box.exec("", "--script /dev/null --max-ticks 50 -- -file -x", &out, &err), 1);
    EXPECT_EQ(err.find("unknown option"), std::string::npos) << err;
}

TEST(ShellCmdline, SettingsFileLocationInEachCase) {
    if (!fs::exists(real_archive)) GTEST_SKIP() << "no packed archive";
    if (tq_windows_programs())
        GTEST_SKIP() << "the XDG folders of Linux; the Windows installer test covers %APPDATA%";
    enum where { HERE, BESIDE, INSTALLED };
    struct {
        const char* what;
        where archive;
        bool cfg_here;     // a tq.cfg already in the current directory
        // An "@" stands for the sandbox root, which is known only once the case runs.
        const char* env;   // for env(1); HOME and XDG_DATA_HOME are always cleared first
        const char* file;  // expected, relative to the sandbox root
        const char* why;
    } cases[] = {
        {"archive in the current directory", HERE, false, "HOME=@/home", "run/tq.cfg",
         "the game runs portably (its archive is in the current directory)"},
        {"archive beside the program", BESIDE, false, "HOME=@/home", "run/tq.cfg",
         "the game runs portably (its archive is beside the program)"},
        {"installed, XDG_DATA_HOME set", INSTALLED, false, "HOME=@/home XDG_DATA_HOME=@/xdg",
         "xdg/tqworm/tq.cfg",
         "the game is installed: the user's data folder, made on the first write"},
        {"installed, default data folder", INSTALLED, false, "HOME=@/home",
         "home/.local/share/tqworm/tq.cfg",
         "the game is installed: the user's data folder, made on the first write"},
        {"installed, XDG_DATA_HOME with a trailing slash", INSTALLED, false,
         "HOME=@/home XDG_DATA_HOME=@/xdg/", "xdg/tqworm/tq.cfg",
         "the game is installed: the user's data folder, made on the first write"},
        {"installed, relative XDG_DATA_HOME is ignored", INSTALLED, false,
         "HOME=@/home XDG_DATA_HOME=rel", "home/.local/share/tqworm/tq.cfg",
         "the game is installed: the user's data folder, made on the first write"},
        {"installed, tq.cfg already here", INSTALLED, true, "HOME=@/home XDG_DATA_HOME=@/xdg",
         "run/tq.cfg", "a tq.cfg was already in the current directory"},
        {"installed, no home at all", INSTALLED, false, "", "run/tq.cfg",
         "the game is installed, but neither XDG_DATA_HOME nor HOME is set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sandbox for each case keeps a tq.cfg saved by one from counting as "already here"
        // in the next.
        sandbox box;
        fs::path dir = c.archive == HERE     ? box.run
                       : c.archive == BESIDE ? box.root / "bin"
                                             : box.root / "bin" / tq_data_from_bin();
        fs::create_directories(dir);
        fs::copy_file(real_archive, dir / "tq.rhf");
        // The file starts empty, so the size check at the end also proves that the game rewrote
        // it.
        if (c.cfg_here) std::ofstream(box.run / "tq.cfg") << "";
        // Without the two -u options the HOME and XDG_DATA_HOME of whoever runs the tests would
        // leak into the cases that leave them out.
        std::string env = std::string("-u HOME -u XDG_DATA_HOME ") + c.env;
        // One "@" goes per pass, so "HOME=@/home XDG_DATA_HOME=@/xdg" takes two.
        for (size_t at; (at = env.find('@')) != std::string::npos;)
            env.replace(at, 1, box.root.string());

        std::string out, path, why;
        // Help is asked before the game has saved anything, because a tq.cfg left in the current
        // directory would itself change the answer.
        ASSERT_EQ(box.exec(env, "-- --help", &out), 0);
        help_settings(out, path, why);
        // Compared as strings, not paths: a doubled slash from the "@/xdg/" case would fail here,
        // while path comparison would overlook it.
        EXPECT_EQ(path, (box.root / c.file).string());
        EXPECT_EQ(why, c.why);

        // Quitting through the menu writes exactly there, making the data folder.
        std::ofstream(box.run / "s.txt") << quit_script;
        // The script's last key comes at 660, well inside the limit of 3000.
        ASSERT_EQ(box.exec(env, "--script s.txt --max-ticks 3000 -- -nosound"), 0);
        const fs::path file = box.root / c.file;
        // A missing file counts as size 0 and fails the check, where file_size alone would throw.
        EXPECT_EQ(fs::exists(file) ? fs::file_size(file) : 0, 425u);
        // This holds both ways: the current directory has a tq.cfg exactly when the case expects
        // it there, so an installed game must leave none behind.
        EXPECT_EQ(fs::exists(box.run / "tq.cfg"), file == box.run / "tq.cfg");
        // concat adds to the name without a separator, giving tq.cfg.new, which must not remain
        // after the save.
        EXPECT_FALSE(fs::exists(fs::path(file).concat(".new")));
    }
}

// The installed Windows game (bin\ and share\tqworm\ side by side, started elsewhere) names
// its archive and its settings in %APPDATA% each once, with Windows' separators.
TEST(ShellCmdline, AnInstalledWindowsGameNamesItsFilesAsWindowsWritesThem) {
    if (!fs::exists(real_archive)) GTEST_SKIP() << "no packed archive";
    if (!tq_windows_programs()) GTEST_SKIP() << "the Windows programs' own layout";
    sandbox box;
    fs::create_directories(box.root / "share" / "tqworm");
    fs::copy_file(real_archive, box.root / "share" / "tqworm" / "tq.rhf");
    std::string out, path, why;
    ASSERT_EQ(box.exec("", "-- --help", &out), 0);
    EXPECT_NE(out.find("\n  " + tq_program_path((box.root / "share/tqworm/tq.rhf").string()) +
                       "\n"),
              std::string::npos)
        << out;
    help_settings(out, path, why);
    EXPECT_EQ(why, "the game is installed: the user's data folder, made on the first write");
    EXPECT_EQ(path.find(':'), 1u) << path;
    EXPECT_EQ(path.find(':', 2), std::string::npos) << "one path, not two: " << path;
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    EXPECT_EQ(path.size() > 14 ? path.substr(path.size() - 14) : path, "\\tqworm\\tq.cfg");
}

}  // namespace
