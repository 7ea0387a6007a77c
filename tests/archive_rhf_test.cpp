// The archive reader on small fixtures: good archives, look-ups, and every kind of
// damaged file that must be refused without a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/rhf.h"
#include "support/files.h"
#include "support/rhf_writer.h"
#include "support/sandbox.h"

namespace {

// The directory is a static local, made on the first call and shared by all tests in the process,
// so a later file of the same name replaces the earlier one.
std::string temp_file(const char* name) {
    static temp_dir dir("tq_archive");
    return (dir / name).string();
}

std::vector<uint8_t> bytes_of(const char* s) {
    // The terminating zero is left out, so "levels" gives 6 bytes.
    return std::vector<uint8_t>(s, s + std::strlen(s));
}

// The contents are 6, 8 and 6 bytes long, so packed they start at offsets 0, 6 and 14 and total
// 20. The repeated name lets a look-up show which entry it picks.
const std::vector<rhf_fixture_entry> three = {
    {"LEVELS.DAT", bytes_of("levels")},
    {"TQ_PAL.COL", bytes_of("palette!")},
    {"LEVELS.DAT", bytes_of("second")},
};

// Opens and loads; returns rhf_open's result and sets loaded to rhf_load's.
uint32_t open_and_load(const std::vector<uint8_t>& bytes, uint32_t* loaded) {
    std::string path = temp_file("a.rhf");
    EXPECT_TRUE(rhf_write_bytes(path, bytes));
    // When opening fails, loading is skipped and loaded becomes 0xFFFFFFFF, which cannot be
    // mistaken for the 0 of a full load.
    uint32_t n = rhf_open(path.c_str());
    *loaded = n ? rhf_load() : 0xFFFFFFFF;
    // The tests call rhf_find after this, so loaded entries have to outlive the close.
    rhf_close();
    return n;
}

TEST(ArchiveRhf, LoadsAndFindsEntriesByExactName) {
    uint32_t loaded;
    ASSERT_EQ(open_and_load(rhf_build(three), &loaded), 3u);
    EXPECT_EQ(loaded, 0u);
    // The entry with the repeated name counts too: 20 bytes in all.
    EXPECT_EQ(rhf_data_size, 6u + 8u + 6u);

    uint8_t* pal = rhf_find("TQ_PAL.COL");
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(std::memcmp(pal, "palette!", 8), 0);
    // The first of two equal names wins; letter case matters.
    uint8_t* lv = rhf_find("LEVELS.DAT");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(std::memcmp(lv, "levels", 6), 0);
    EXPECT_EQ(rhf_find("levels.dat"), nullptr);
    EXPECT_EQ(rhf_find("LEVELS.DA"), nullptr);
    EXPECT_EQ(rhf_find("LEVELS.DATX"), nullptr);

    // Starts at a value that neither look-up should give, so both the 8 and the 0 must have been
    // written by the calls.
    uint32_t size = 99;
    EXPECT_EQ(rhf_find_sized("TQ_PAL.COL", &size), pal);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(rhf_find_sized("NOPE", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(rhf_size_of(pal), 8u);
    // Only the exact start of an entry has a size; a pointer inside it gives 0.
    EXPECT_EQ(rhf_size_of(pal + 1), 0u);
}

TEST(ArchiveRhf, EntryNameFillingAllBytesIsComparedWithinThem) {
    std::vector<uint8_t> bytes = rhf_build({{"X", bytes_of("data")}});
    // The name field is 32 bytes, 16 bytes into the directory record.
    std::memset(&bytes[rhf_dir_record(0) + 16], 'N', 32);  // no terminating zero
    uint32_t loaded;
    ASSERT_EQ(open_and_load(bytes, &loaded), 1u);
    EXPECT_EQ(loaded, 0u);
    EXPECT_NE(rhf_find(std::string(32, 'N').c_str()), nullptr);
    EXPECT_EQ(rhf_find(std::string(31, 'N').c_str()), nullptr);
    // A comparison that stopped at the end of the field without checking that the key ends there
    // too would accept this one.
    EXPECT_EQ(rhf_find(std::string(33, 'N').c_str()), nullptr);
}

TEST(ArchiveRhf, MissingFileIsRefused) {
    EXPECT_EQ(rhf_open(temp_file("missing.rhf").c_str()), 0u);
    EXPECT_EQ(rhf_find("LEVELS.DAT"), nullptr);
}

// Damage applied to a good three-entry archive, and which step must refuse it.
struct damage_case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    bool open_fails;  // otherwise rhf_open succeeds and rhf_load fails
};

// Offsets are judged against the 20 data bytes: entry 1 moved to 15 would end at 15 + 8 = 23, and
// at 0xFFFFFFFC its end wraps to 4, which looks valid in 32 bits.
const damage_case damage_cases[] = {
    {"short header", [](std::vector<uint8_t>& b) { b.resize(14); }, true},
    {"short signature", [](std::vector<uint8_t>& b) { b.resize(4); }, true},
    {"short directory", [](std::vector<uint8_t>& b) { b.resize(rhf_dir_record(2) + 10); }, true},
    {"signature without its zero", [](std::vector<uint8_t>& b) { b[5] = '!'; }, true},
    {"other signature", [](std::vector<uint8_t>& b) { b[3] = '6'; }, true},
    {"entry size 40", [](std::vector<uint8_t>& b) { rhf_put16(b, 10, 40); }, true},
    {"entry size 64", [](std::vector<uint8_t>& b) { rhf_put16(b, 10, 64); }, true},
    {"no entries", [](std::vector<uint8_t>& b) { rhf_put16(b, 8, 0); }, true},
    {"more entries than the directory holds",
     [](std::vector<uint8_t>& b) { rhf_put16(b, 8, 60000); }, true},
    {"entry past the data block",
     [](std::vector<uint8_t>& b) { rhf_put32(b, rhf_dir_record(1) + 4, 15); }, true},
    {"offset that wraps in 32 bits",
     [](std::vector<uint8_t>& b) { rhf_put32(b, rhf_dir_record(1) + 4, 0xFFFFFFFC); }, true},
    {"sizes summing past 4 GB",
     [](std::vector<uint8_t>& b) {
         // The two sizes add up to exactly 2^32, so a 32-bit total would wrap to 0 and leave only
         // the 6 bytes of the last entry.
         rhf_put32(b, rhf_dir_record(0) + 12, 0x80000000);
         rhf_put32(b, rhf_dir_record(1) + 12, 0x80000000);
     },
     true},
    {"truncated data", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }, false},
    {"data area beyond the file", [](std::vector<uint8_t>& b) { rhf_put32(b, 12, 0x7FFFFFF0); },
     false},
    {"huge entry beyond the file",
     [](std::vector<uint8_t>& b) { rhf_put32(b, rhf_dir_record(2) + 12, 0xF0000000); }, false},
    {"overlapping entries claiming more data than the file holds",
     [](std::vector<uint8_t>& b) {
         // Each entry alone fits in the 8 bytes kept after the directory; only their sizes
         // together, 20, exceed them.
         for (uint32_t i = 0; i < 3; ++i) rhf_put32(b, rhf_dir_record(i) + 4, 0);
         b.resize(rhf_dir_record(3) + 8);
     },
     false},
    {"entry of size 0",
     [](std::vector<uint8_t>& b) {
         // Entry 1 empty, entry 2 moved down so the area stays packed.
         rhf_put32(b, rhf_dir_record(1) + 12, 0);
         // Entry 1 used to fill bytes 6 to 13, so entry 2 moves from 14 to 6 and the zero size is
         // the only oddity left.
         rhf_put32(b, rhf_dir_record(2) + 4, 6);
     },
     false},
};

TEST(ArchiveRhf, DamagedArchivesAreRefused) {
    for (const damage_case& c : damage_cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so damage does not add up.
        std::vector<uint8_t> bytes = rhf_build(three);
        c.damage(bytes);
        uint32_t loaded;
        uint32_t n = open_and_load(bytes, &loaded);
        if (c.open_fails) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(rhf_find("TQ_PAL.COL"), nullptr);
        } else {
            EXPECT_EQ(n, 3u);
            // A nonzero result is enough here; the next test checks the exact count.
            EXPECT_NE(loaded, 0u);
        }
    }
}

// rhf_load returns how many entries were not read, counting from the first one that falls short.
TEST(ArchiveRhf, LoadStopsAtTheFirstEntryNotReadInFull) {
    std::vector<uint8_t> bytes = rhf_build(three);
    // The 7 bytes are all of "second" and the last byte of "palette!", so only entry 0 is whole
    // and 3 - 1 = 2 remain.
    bytes.resize(bytes.size() - 7);  // the last entry short by 1 byte, plus 6 of the second
    uint32_t loaded;
    ASSERT_EQ(open_and_load(bytes, &loaded), 3u);
    EXPECT_EQ(loaded, 2u);
    bytes = rhf_build(three);
    bytes.pop_back();
    ASSERT_EQ(open_and_load(bytes, &loaded), 3u);
    EXPECT_EQ(loaded, 1u);
}

}  // namespace
