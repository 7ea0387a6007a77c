// obj_patch over small archives: every slot bound to its entry in the listed order,
// repeated names sharing one address, and missing or damaged entries refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "archive/rhf.h"
#include "sound/sound.h"
#include "support/rhf_writer.h"
#include "support/video_fixture.h"
#include "video/bind.h"
#include "video/text.h"

namespace {

// Asks the binder for its own name list, so the archives built below follow its table without a
// second copy. The list keeps repeated names. obj_patch_names stops at the capacity it is given,
// so 512 must stay above the 141 names.
std::vector<std::string> bound_names() {
    const char* names[512];
    int n = obj_patch_names(names, 512);
    return std::vector<std::string>(names, names + n);
}

// An archive with every name obj_patch looks up, each entry a distinct small image
// (or sample bytes, or an empty big font); change lets a test damage or drop entries.
// patch may change the archive's bytes after that.
void load_archive(const std::function<void(std::vector<rhf_fixture_entry>&)>& change = {},
                  const std::function<void(std::vector<uint8_t>&,
                                           const std::vector<rhf_fixture_entry>&)>& patch = {}) {
    // Repeated names collapse to one entry, and the set's sorted order becomes the archive order,
    // which puts BOOST3.WAV before TICK.PCM.
    std::set<std::string> unique;
    for (const std::string& s : bound_names()) unique.insert(s);
    std::vector<rhf_fixture_entry> entries;
    uint8_t color = 1;
    // An image here is 2 x 1: 0xFE is -2 as a signed byte, a run of two pixels of one colour, and
    // the two zeros end the row. The colour goes up for each image, and with fewer than 255 names
    // it can't wrap, so no two images are alike.
    for (const std::string& name : unique) {
        if (name == "TQ_FONT.DAT")
            entries.push_back({name, std::vector<uint8_t>(128 * 4, 0)});
        else if (name.ends_with(".HPX"))
            entries.push_back({name, rle_image(2, 1, {0xFE, color++, 0, 0})});
        else
            entries.push_back({name, {0x80, 0x90, 0x70}});
    }
    // Changes made here are seen by rhf_build, so the directory matches them; patch runs on the
    // finished bytes and can make the directory disagree with the data.
    if (change) change(entries);
    // The process id and test name keep programs running side by side apart; a second load in the
    // same test overwrites the file.
    std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".rhf";
    std::vector<uint8_t> bytes = rhf_build(entries);
    if (patch) patch(bytes, entries);
    ASSERT_TRUE(rhf_write_bytes(path, bytes));
    // The two calls report success in opposite ways: rhf_open gives nonzero, rhf_load gives zero.
    // Tests look entries up after rhf_close, so the loaded data must outlive the open file.
    ASSERT_NE(rhf_open(path.c_str()), 0u);
    ASSERT_EQ(rhf_load(), 0u);
    rhf_close();
}

TEST(VideoBind, ListsEveryNameInBindingOrder) {
    std::vector<std::string> n = bound_names();
    ASSERT_EQ(n.size(), 141u);  // 6 tiles, 48 body, 12 heads, 24 arrows, 45 objects, 6 raw
    const std::vector<std::string> first = {"LSIDE.HPX",    "LSIDE_T.HPX", "RSIDE.HPX",
                                            "RSIDE_T.HPX",  "TOP.HPX",     "TOP_T.HPX",
                                            "LS_W1010.HPX", "LS_W0110.HPX"};
    EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 8), first);
    // The 48 body names follow the 6 tiles as three runs of 16, so index 22 opens the RS run and
    // 53 closes the TS run.
    EXPECT_EQ(n[6 + 16], "RS_W1010.HPX");
    EXPECT_EQ(n[6 + 47], "TS_W0101.HPX");
    // Each head is followed by the two images of one key-redefinition step.
    const std::vector<std::string> heads = {"LS_WH0.HPX", "XY_U.HPX", "XY_U1.HPX",
                                            "LS_WH1.HPX", "XY_D.HPX", "XY_D1.HPX"};
    EXPECT_EQ(std::vector<std::string>(n.begin() + 54, n.begin() + 60), heads);
    // Three names per step: step 11 starts at 54 + 33 with its head, and its second arrow image is
    // at 54 + 35.
    EXPECT_EQ(n[54 + 35], "XZ_R1.HPX");
    EXPECT_EQ(n[54 + 33], "TS_WH3.HPX");
    EXPECT_EQ(n[90], "LS_TA0.HPX");
    // Objects start at 54 + 36 = 90: 9 TA names, then 24 CA names from 99 and 12 EA names from
    // 123.
    EXPECT_EQ(n[99 + 5], "LS_CA3.HPX");
    EXPECT_EQ(n[99 + 23], "TS_CA1.HPX");
    EXPECT_EQ(n[123 + 11], "TS_EA1.HPX");
    const std::vector<std::string> raw = {"BOOST3.WAV",   "TICK.PCM",    "EXIT.PCM",
                                          "XTRALIFE.PCM", "WDEATH2.WAV", "TQ_FONT.DAT"};
    EXPECT_EQ(std::vector<std::string>(n.end() - 6, n.end()), raw);
    // A short list is filled as far as it goes.
    const char* two[2];
    // The result is the number of names written, not the full 141.
    EXPECT_EQ(obj_patch_names(two, 2), 2);
    EXPECT_STREQ(two[1], "LSIDE_T.HPX");
}

TEST(VideoBind, BindsEverySlotAndRepeatedNamesShareTheirEntry) {
    load_archive();
    ASSERT_EQ(obj_patch(), 1);
    EXPECT_EQ(tile_img[0], rhf_find("LSIDE.HPX"));
    EXPECT_EQ(tile_img[6], rhf_find("TOP_T.HPX"));
    // Slots 3 and 7 have no image, so slot and list position differ: TOP_T.HPX is at list index 5
    // but in slot 6.
    EXPECT_EQ(tile_img[3], nullptr);
    EXPECT_EQ(tile_img[7], nullptr);
    EXPECT_EQ(body_img[0], rhf_find("LS_W1010.HPX"));
    // With 0, these are the indexes below 16 whose bits 0 and 2 are clear; they share one picture.
    for (int i : {2, 8, 10}) EXPECT_EQ(body_img[i], body_img[0]) << i;
    EXPECT_EQ(body_img[16 + 9], rhf_find("RS_W1100.HPX"));
    EXPECT_EQ(body_img[32 + 15], rhf_find("TS_W0101.HPX"));
    EXPECT_NE(body_img[16], body_img[0]);
    EXPECT_EQ(head_img[7], rhf_find("RS_WH3.HPX"));
    EXPECT_EQ(redefine_steps[11].image, rhf_find("XZ_R.HPX"));
    EXPECT_EQ(redefine_steps[11].image_hi, rhf_find("XZ_R1.HPX"));
    EXPECT_EQ(ta_img[4], rhf_find("RS_TA1.HPX"));
    EXPECT_EQ(ca_img[3], ca_img[5]);
    EXPECT_EQ(ca_img[1], ca_img[7]);
    // CA images take eight slots per face and EA images four, so 8 + 4 is RS here while 8 + 2
    // below is TS.
    EXPECT_EQ(ca_img[8 + 4], rhf_find("RS_CA4.HPX"));
    EXPECT_EQ(ea_img[1], ea_img[3]);
    EXPECT_EQ(ea_img[8 + 2], rhf_find("TS_EA2.HPX"));
    EXPECT_EQ(sfx_sample[SFX_BOOST], rhf_find("BOOST3.WAV"));
    EXPECT_EQ(sfx_sample[SFX_DEATH], rhf_find("WDEATH2.WAV"));
    EXPECT_EQ(font_big, rhf_find("TQ_FONT.DAT"));
}

TEST(VideoBind, MissingOrDamagedEntriesFail) {
    auto drop = [](const char* name) {
        // The name is captured by value because the returned function runs after drop has ended.
        return [name](std::vector<rhf_fixture_entry>& e) {
            std::erase_if(e, [&](const rhf_fixture_entry& x) { return x.name == name; });
        };
    };
    auto replace = [](const char* name, std::vector<uint8_t> bytes) {
        return [name, bytes](std::vector<rhf_fixture_entry>& e) {
            for (rhf_fixture_entry& x : e)
                if (x.name == name) x.data = bytes;
        };
    };
    // The slot is held by address, since obj_patch fills it only after this table is built. Among
    // the damaged images, 0xFD is a run of three in a row two wide, and the second declares two
    // rows but holds one. The cut font has 100 of the 512 bytes a whole one gets in load_archive.
    const struct {
        const char* what;
        std::function<void(std::vector<rhf_fixture_entry>&)> change;
        const uint8_t* const* slot;  // left empty by the failure
    } cases[] = {
        {"one image missing", drop("TS_EA2.HPX"), &ea_img[10]},
        {"one sample missing", drop("EXIT.PCM"), &sfx_sample[SFX_EXIT]},
        {"the big font missing", drop("TQ_FONT.DAT"), &font_big},
        {"an image whose row runs past its width",
         replace("LS_WH2.HPX", rle_image(2, 1, {0xFD, 1, 0, 0})), &head_img[2]},
        {"an image without its last row end",
         replace("XY_L1.HPX", rle_image(2, 2, {0xFE, 1, 0, 0})), &redefine_steps[2].image_hi},
        {"a big font cut inside its table", replace("TQ_FONT.DAT", std::vector<uint8_t>(100, 0)),
         &font_big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load_archive(c.change);
        EXPECT_EQ(obj_patch(), 0);
        // An earlier round may have bound this slot, so null also shows that no old address is
        // left behind.
        EXPECT_EQ(*c.slot, nullptr);
        EXPECT_EQ(tile_img[0], rhf_find("LSIDE.HPX"));  // the rest is still bound
    }
}

// Entries may share an offset: an effect plays as far as its own entry, not as far as the
// first entry found at its address (here the longer BOOST3.WAV before TICK.PCM).
TEST(VideoBind, EachEffectTakesTheSizeOfItsOwnEntry) {
    auto sizes = [](std::vector<rhf_fixture_entry>& e) {
        for (auto& x : e) {
            if (x.name == "BOOST3.WAV") x.data.assign(6, 0x90);
            if (x.name == "TICK.PCM") x.data.assign(3, 0x70);
        }
    };
    // Copies the offset, four little-endian bytes at 4 in the directory record, from BOOST3.WAV to
    // TICK.PCM. The sizes stay 6 and 3, so the entries differ only in length.
    auto share = [](std::vector<uint8_t>& b, const std::vector<rhf_fixture_entry>& e) {
        uint32_t boost = 0, tick = 0;
        for (uint32_t i = 0; i < e.size(); i++) {
            if (e[i].name == "BOOST3.WAV") boost = i;
            if (e[i].name == "TICK.PCM") tick = i;
        }
        // The longer entry has to come first, or a size lookup by address would find 3 for
        // TICK.PCM by luck and the test would prove nothing.
        ASSERT_LT(boost, tick);
        uint32_t at = rhf_dir_record(boost) + 4;
        rhf_put32(b, rhf_dir_record(tick) + 4,
                  b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    };
    load_archive(sizes, share);
    ASSERT_EQ(obj_patch(), 1);
    ASSERT_EQ(sfx_sample[SFX_TICK], sfx_sample[SFX_BOOST]);
    EXPECT_EQ(sfx_sample_size[SFX_TICK], 3u);
    EXPECT_EQ(sfx_sample_size[SFX_BOOST], 6u);
    // The smaller of entry size and fixed length wins: 3 against 2205 gives 3, and 6 against 4
    // gives 4.
    EXPECT_EQ(sfx_length(SFX_TICK, 2205), 3u);
    EXPECT_EQ(sfx_length(SFX_BOOST, 4), 4u);  // the fixed length where the entry is longer
    sound_off.store(0);
    mix_prepare(44100);
    sfx_play(sfx_sample[SFX_TICK], 14, sfx_length(SFX_TICK, 2205));
    // Either field may carry the limit, so the smaller is compared: the tick stops after 3 of the
    // 6 bytes at the shared address.
    EXPECT_EQ(std::min(channels[14].length, channels[14].avail), 3u);
    sfx_play(sfx_sample[SFX_BOOST], 15, sfx_length(SFX_BOOST, 22100));
    EXPECT_EQ(std::min(channels[15].length, channels[15].avail), 6u);
}

}  // namespace
