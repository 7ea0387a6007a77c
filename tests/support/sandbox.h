// Folders for tests. temp_dir: a fresh empty folder. sandbox: a fresh folder for running a
// program as a user would. Each is removed with everything in it at the end of its scope.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/program.h"

// A new folder TAG_ and a random part in the system's temporary folder (/tmp), never one
// that a test running at the same time has. Should it fail, root stays empty and the test's
// own checks fail on the missing files.
struct temp_dir {
    std::filesystem::path root;

    explicit temp_dir(const std::string& tag = "tq") {
        std::string dir = make_temp_dir((tag + "_").c_str());
        if (!dir.empty()) root = dir;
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
        const std::string file = tq_program_file(program_name);
        program = root / "bin" / std::filesystem::path(file).filename();
        std::filesystem::copy_file(file, program);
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
        std::string cmd = "cd '" + run.string() + "' && env " + env + " " +
                          tq_command_for(program.string()) + " " + args + " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        if (out) *out = tq_printed(slurp(run / "out.txt"));
        if (err) *err = tq_printed(slurp(run / "err.txt"));
#ifdef _WIN32
        return status;  // the command's own exit code
#else
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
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
