// The headless runner as a program: its option and script errors, and that the same
// script gives the same bytes run after run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/program.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

class Runner : public ::testing::Test {
protected:
    // The order of these two members matters: dir is initialised from tmp.root, and members are
    // initialised in the order they are declared.
    temp_dir tmp{"tq_runner"};
    fs::path dir = tmp.root;

    // A file that cannot be opened reads as an empty string, so two missing files compare equal;
    // callers that care test for existence as well.
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    void write(const fs::path& p, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a later run() reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    // Runs the runner in sub (a fresh folder under dir); returns its exit code.
    int run(const std::string& sub, const std::string& args) {
        fs::create_directories(dir / sub);
        // The cd makes relative names in args resolve inside sub, so "../s.txt" is a file in dir.
        // args is not quoted: the shell splits it into words.
        std::string cmd = "cd '" + (dir / sub).string() + "' && " + tq_command("tqworm-headless") +
                          " " + args + " >out.txt 2>err.txt </dev/null";
        int status = std::system(cmd.c_str());
        // system() returns a wait status, not an exit code: on Linux, exit code 2 arrives as 512.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Runner, BadOptionsAndScriptsExitWithCodeTwoAndAMessage) {
    // The first line is a valid event, so the expected "bad.txt:2" also checks the line count.
    write(dir / "bad.txt", "0 key 1\n1 hop 2\n");
    struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--frobnicate", "unknown option '--frobnicate'"},
        {"stray", "unknown option 'stray'"},
        {"--max-ticks", "--max-ticks needs a value"},
        {"--max-ticks abc", "--max-ticks needs a tick count"},
        {"--max-ticks 0", "--max-ticks needs a tick count"},
        {"--time -5", "--time needs seconds"},
        {"--time 4294967296", "--time needs seconds"},
        {"--script", "--script needs a value"},
        {"--script ../bad.txt", "bad.txt:2: unknown event 'hop'"},
        {"--script ../none.txt", "cannot open script"},
    };
    for (const auto& c : cases) {
        // All cases share folder a; the redirection empties err.txt at each start, so no earlier
        // message can satisfy a later case.
        EXPECT_EQ(run("a", c.args), 2) << c.args;
        std::string err = read(dir / "a" / "err.txt");
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args << " -> " << err;
    }
    EXPECT_EQ(run("a", "--help"), 0);
    EXPECT_NE(read(dir / "a" / "out.txt").find("usage: tqworm-headless"), std::string::npos);
}

TEST_F(Runner, SameScriptGivesTheSameBytes) {
    write(dir / "s.txt",
          "2 shot early.png\n"
          "30 shot late.png\n"
          "40 key 0x1C\n"
          "300 shot menu.png\n");
    std::string args =
        "--script ../s.txt --max-ticks 3000 --time 777 --log log.bin --console console.png "
        "--wav out.wav";
    int first = run("one", args);
    int second = run("two", args);
    // The codes are compared only with each other, as the ending depends on the archive.
    EXPECT_EQ(first, second);
    for (const char* f : {"log.bin", "console.png", "out.wav", "early.png", "late.png"})
        ASSERT_TRUE(fs::exists(dir / "one" / f)) << f;
    // Without the archive the program ends at the key; with it, it reaches the menu.
    for (const char* f :
         {"log.bin", "console.png", "out.wav", "early.png", "late.png", "menu.png"}) {
        EXPECT_EQ(fs::exists(dir / "one" / f), fs::exists(dir / "two" / f)) << f;
        EXPECT_EQ(read(dir / "one" / f), read(dir / "two" / f)) << f;
    }
    // Two empty logs would pass the comparison above.
    EXPECT_FALSE(read(dir / "one" / "log.bin").empty());
}

}  // namespace
