// A fresh folder for running a program as a user would: a private copy of the program in
// bin/ (so no archive lies next to the executable unless a test puts one there) and an
// empty working folder run/. Removed with everything in it afterwards.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct sandbox {
    std::filesystem::path root, run;
    std::filesystem::path program;

    explicit sandbox(const char* program_name = "tqworm-headless") {
        char tmpl[] = "/tmp/tq_sandbox_XXXXXX";
        const char* d = mkdtemp(tmpl);
        root = d ? d : "/tmp";
        run = root / "run";
        std::filesystem::create_directories(run);
        std::filesystem::create_directories(root / "bin");
        program = root / "bin" / program_name;
        std::filesystem::copy_file(std::filesystem::path(TQ_BIN_DIR) / program_name, program);
    }
    ~sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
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
