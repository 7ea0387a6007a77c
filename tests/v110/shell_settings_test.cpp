// The earlier build's settings file: 421 bytes, no block-size field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/settings.h"
#include "support/files.h"
#include "support/sandbox.h"

namespace {

class V110Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.root.empty());
        std::filesystem::current_path(dir_.root);
    }
    // Leaves the folder before it goes.
    void TearDown() override {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
    }
    temp_dir dir_{"tq_v110_settings"};
};

TEST_F(V110Settings, WritesAndReadsTheFirst421Bytes) {
    EXPECT_EQ(SETTINGS_SIZE, 421u);
    settings_read();
    hs_table[7] = 77;
    control_type = CONTROL_RELATIVE;
    step_delay = 12;
    sfx_volume.store(16);
    mix_exp = 11;
    settings_write();
    std::vector<uint8_t> b = read_all("tq.cfg");
    ASSERT_EQ(b.size(), 421u);
    EXPECT_EQ(b[7], 77);
    EXPECT_EQ(b[416], 12);
    EXPECT_EQ(b[420], 16);

    // A file of the current build: its block-size field is not read.
    b.insert(b.end(), {12, 0, 0, 0});
    std::FILE* f = std::fopen("tq.cfg", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    settings_read();
    EXPECT_EQ(hs_table[7], 77);
    EXPECT_EQ(control_type, CONTROL_RELATIVE);
    EXPECT_EQ(step_delay, 12);
    EXPECT_EQ(sfx_volume.load(), 16);
    EXPECT_EQ(mix_exp, 0u);

    // Its write keeps the later build's block size (a folder both builds play from).
    step_delay = 13;
    EXPECT_TRUE(settings_write());
    b[416] = 13;
    EXPECT_EQ(read_all("tq.cfg"), b);
}

}  // namespace
