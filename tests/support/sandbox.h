// Folders for tests. temp_dir: a fresh empty folder. sandbox: a fresh folder for running a
// program as a user would. Each is removed with everything in it at the end of its scope.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A new folder /tmp/TAG_XXXXXX (made by mkdtemp, so tests running at once never share one).
// Should it fail, root stays empty and the test's own checks fail on the missing files.
struct temp_dir {
    std::filesystem::path root;

    explicit temp_dir(const std::string& tag = "tq") {
        std::string tmpl = "/tmp/" + tag + "_XXXXXX";
        if (mkdtemp(tmpl.data())) root = tmpl;
    }
    ~temp_dir() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return root / name; }
};

// A private copy of the program in bin/ (so no archive lies next to the executable unless a
// test puts one there) and an empty working folder run/.
struct sandbox : temp_dir {
    std::filesystem::path run;
    std::filesystem::path program;

    explicit sandbox(const char* program_name = "tqworm-headless") : temp_dir("tq_sandbox") {
        run = root / "run";
        std::filesystem::create_directories(run);
        std::filesystem::create_directories(root / "bin");
        program = root / "bin" / program_name;
        std::filesystem::copy_file(std::filesystem::path(TQ_BIN_DIR) / program_name, program);
    }

    static std::string slurp(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Runs the program in run/ as `env PROGRAM ARGS` (env: variable settings for env(1),
    // such as "-u HOME XDG_DATA_HOME=/x"); returns the exit code and what it printed on
    // standard output and standard error.
    int exec(const std::string& env, const std::string& args, std::string* out = nullptr,
             std::string* err = nullptr) {
        std::string cmd = "cd '" + run.string() + "' && env " + env + " '" + program.string() +
                          "' " + args + " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        if (out) *out = slurp(run / "out.txt");
        if (err) *err = slurp(run / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs with the script text; returns the exit code, fills log with the console's bytes.
    int start(const std::string& script, const std::string& words, std::string& log,
              const std::string& runner = "") {
        std::ofstream(run / "s.txt") << script;
        int code = exec("", "--script s.txt --log log.txt " + runner + " -- " + words);
        log = slurp(run / "log.txt");
        return code;
    }
};
