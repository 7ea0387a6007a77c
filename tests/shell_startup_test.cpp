// Start-up as a whole: the headless program run in a fresh folder, reading its log
// for the archive failures, the first steps and the way out on a close request.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/program.h"
#include "support/rhf_writer.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// Runs the headless program in a sandbox for each case, with a small script of input events and a
// command line, then compares what it logged with the expected text. A failed start logs the
// banner, the steps that succeeded, one line for the step that failed and the exit prompt, while
// err.txt holds the detailed reason. The steps come in a fixed order: rhf_open, rhf_load,
// obj_patch, then the command-line notices. Archives are built, damaged or copied into place
// before the start, because the program looks for them as it starts.
const std::string banner = "\nTORQUAL RUDO VODEDOVEV V1.10\n\n";
const std::string exit_prompt = "  press any key to exit...\n";

// The archive's place as the program under test names it, from the run folder.
std::string archive_shown(const sandbox& box) {
    return tq_program_path(fs::canonical(box.run).string() + "/tq.rhf");
}

// The end of the start-up log when the archive cannot be used: the code word, the file,
// why, and what to do.
std::string archive_report(const sandbox& box, const std::string& code, const std::string& why) {
    const char* remedy = tq_windows_programs()
                             ? "unpack the game's zip again (or run its installer again)"
                             : "install the game again, or start it where a good tq.rhf is";
    return code + "  " + archive_shown(box) + ":\n  " + why + "\n  " + remedy + "\n" +
           exit_prompt;
}

// Where a program of the build under test looks for its archive beyond the current folder
// and its own: the data folder it was built for, on Windows its installed tree's.
std::string not_found(const sandbox& box) {
    std::string data = tq_windows_programs()
                           ? tq_program_path((box.root / "share" / "tqworm").string())
                           : tq_data_dir();
    return "not found here, beside the program or in " + data;
}

TEST(ShellStartup, EmptyFolderReportsTheMissingArchive) {
    sandbox box;
    std::string log;
    EXPECT_EQ(box.start("5 key 0x1C\n", "", log), 1);
    EXPECT_EQ(log, banner + archive_report(box, "! rhf_open failed\n", not_found(box)));
    EXPECT_EQ(tq_printed(sandbox::slurp(box.run / "err.txt")),
              "tqworm: " + archive_shown(box) + ": " + not_found(box) + "\n");
    EXPECT_FALSE(fs::exists(box.run / "tq.cfg"));
}

TEST(ShellStartup, EarlierBuildPrintsTheSameBanner) {
    sandbox box("tqworm110-headless");
    std::string log;
    EXPECT_EQ(box.start("5 key 0x1C\n", "", log), 1);
    EXPECT_EQ(log.substr(0, banner.size() + 18), banner + "! rhf_open failed\n");
}

TEST(ShellStartup, FindsTheArchiveBesideTheProgramAndInTheDataFolder) {
    // Next to the executable, and in the data folder of a tree installed with another prefix
    // (share/games/tqworm beside games/, as the programs' own folder sees it).
    for (const std::string& place : {std::string(), tq_data_from_bin()}) {
        sandbox box;
        // An empty place leaves the bin folder itself, and the other is a path relative to bin.
        // The run folder gets no archive, so the search has to go on to this one.
        const fs::path dir = box.root / "bin" / place;
        fs::create_directories(dir);
        rhf_write_file((dir / "tq.rhf").string(), {{"ONE.DAT", {1, 2, 3}}});
        std::string log;
        EXPECT_EQ(box.start("5 key 0x1C\n", "", log), 1);  // no images: obj_patch fails
        EXPECT_NE(log.find(". rhf_open OK\n"), std::string::npos) << dir << ": " << log;
    }
}

TEST(ShellStartup, DamagedArchivesEndWithTheRightReport) {
    const std::vector<rhf_fixture_entry> entries = {
        {"ONE.DAT", {1, 2, 3, 4, 5}},
        {"TWO.DAT", {6, 7, 8, 9, 10, 11}},
    };
    struct {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* report;
    } cases[] = {
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, "! rhf_open failed\n"},
        {"cut in the header", [](std::vector<uint8_t>& b) { b.resize(11); }, "! rhf_open failed\n"},
        {"cut in the directory", [](std::vector<uint8_t>& b) { b.resize(60); },
         "! rhf_open failed\n"},
        {"wrong signature", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "! rhf_open failed\n"},
        {"entry size 40", [](std::vector<uint8_t>& b) { rhf_put16(b, 10, 40); },
         "! rhf_open failed\n"},
        {"no entries", [](std::vector<uint8_t>& b) { rhf_put16(b, 8, 0); }, "! rhf_open failed\n"},
        {"entry past the data",
         [](std::vector<uint8_t>& b) { rhf_put32(b, rhf_dir_record(1) + 4, 0x10000); },
         "! rhf_open failed\n"},
        {"cut in the data", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); },
         "! rhf_load failed\n"},
        {"data area beyond the end", [](std::vector<uint8_t>& b) { rhf_put32(b, 12, 0xFFFFFF00); },
         "! rhf_load failed\n"},
        {"huge entry",
         [](std::vector<uint8_t>& b) { rhf_put32(b, rhf_dir_record(1) + 12, 0xFFFFFF00); },
         "! rhf_load failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox box;
        std::vector<uint8_t> bytes = rhf_build(entries);
        c.damage(bytes);
        ASSERT_TRUE(rhf_write_bytes((box.run / "tq.rhf").string(), bytes));
        std::string log;
        EXPECT_EQ(box.start("5 key 0x1C\n", "", log), 1);
        bool load = std::string(c.report) == "! rhf_load failed\n";
        std::string opened = load ? ". rhf_open OK\n" : "";
        // The same failure on standard error, naming the file.
        std::string err = tq_printed(sandbox::slurp(box.run / "err.txt"));
        std::string path = archive_shown(box);
        EXPECT_EQ(err.rfind("tqworm: " + path + ": ", 0), 0u) << err;
        const char* why = load ? "cut short or damaged: "
                               : "not an archive of this game, or its directory is damaged";
        EXPECT_NE(err.find(why), std::string::npos) << err;
        std::string reason = err.substr(std::min(err.size(), 10 + path.size()));
        if (!reason.empty()) reason.pop_back();  // its line end
        EXPECT_EQ(log, banner + opened + archive_report(box, c.report, reason));
    }
}

TEST(ShellStartup, LoadedArchiveReportsItsDataSize) {
    // A sound archive without the entries that the binding pass needs.
    sandbox box;
    ASSERT_TRUE(rhf_write_file((box.run / "tq.rhf").string(),
                               {{"ONE.DAT", {1, 2, 3, 4, 5}}, {"TWO.DAT", {6, 7, 8, 9, 10, 11}}}));
    std::string log;
    EXPECT_EQ(box.start("5 key 0x1C\n", "", log), 1);
    EXPECT_EQ(log, banner + ". rhf_open OK\n. rhf_load OK, rhf_data_size: 11\n" +
                       archive_report(box, "! obj_patch failed\n",
                                      "entry LSIDE.HPX is missing or damaged"));
    EXPECT_EQ(tq_printed(sandbox::slurp(box.run / "err.txt")),
              "tqworm: " + archive_shown(box) + ": entry LSIDE.HPX is missing or damaged\n");
}

TEST(ShellStartup, CloseRequestAtTheFatalPromptEndsTheProgram) {
    sandbox box;
    std::string log;
    EXPECT_EQ(box.start("3 close\n", "", log), 1);
    EXPECT_EQ(log, banner + archive_report(box, "! rhf_open failed\n", not_found(box)));
}

TEST(ShellStartup, CommandLineNoticesFollowTheArchiveStepsAndCloseSavesNothing) {
    fs::path archive = fs::path(TQ_BIN_DIR) / "tq.rhf";
    // The packed archive is a product of the build and may be absent, in which case the test is
    // skipped and does not fail.
    if (!fs::exists(archive)) GTEST_SKIP() << "no packed archive at " << archive;
    sandbox box;
    fs::copy_file(archive, box.run / "tq.rhf");
    std::string log;
    EXPECT_EQ(box.start("2 close\n", "-nosound -file \"my levels.txt\"", log), 1);
    // The data size is the sum of the entries' sizes in the directory.
    std::ifstream in(archive, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 20u);
    uint32_t n = bytes[8] | bytes[9] << 8;
    uint64_t total = 0;
    // The second condition keeps the 4-byte size at offset 12 of the record within the file, even
    // if the count promises more records than there are.
    for (uint32_t i = 0; i < n && rhf_dir_record(i) + 16 <= bytes.size(); ++i) {
        const uint8_t* e = &bytes[rhf_dir_record(i) + 12];
        // The top byte is widened to unsigned first, because shifting a value of 0x80 or more by
        // 24 would not fit an int. The 64-bit total cannot wrap as a 32-bit sum could.
        total += e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
    }
    EXPECT_EQ(log.rfind(banner + ". rhf_open OK\n. rhf_load OK, rhf_data_size: " +
                            std::to_string(total) + "\n",
                        0),
              0u)
        << log;
    std::string notices =
        ". obj_patch OK\n* sound is disabled\n"
        "* using external file: my levels.txt\n";
    // The notices must follow obj_patch directly and in the order of the options, but other lines
    // may stand before and after them.
    EXPECT_NE(log.find(notices), std::string::npos) << log;
    // A close request never writes the settings.
    EXPECT_FALSE(fs::exists(box.run / "tq.cfg"));
}

// A machine whose periodic timer cannot be started: the step after sound says so and the
// program ends with status 1 at the key, before the display is set up.
TEST(ShellStartup, ATimerThatCannotStartEndsTheProgram) {
    fs::path archive = fs::path(TQ_BIN_DIR) / "tq.rhf";
    if (!fs::exists(archive)) GTEST_SKIP() << "no packed archive at " << archive;
    sandbox box;
    fs::copy_file(archive, box.run / "tq.rhf");
    std::string log;
    EXPECT_EQ(box.start("5 key 0x1C\n", "-nosound", log, "--no-timer"), 1);
    const std::string end = ". processing levels...OK\n! timer_start failed\n" + exit_prompt;
    ASSERT_GE(log.size(), end.size()) << log;
    EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
    EXPECT_EQ(tq_printed(sandbox::slurp(box.run / "err.txt")), "tqworm: timer_start failed\n");
    EXPECT_FALSE(fs::exists(box.run / "tq.cfg"));
}

}  // namespace
