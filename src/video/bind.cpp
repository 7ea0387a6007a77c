// obj_patch, which binds the program's named images, effect samples and the big font to
// entries of the loaded archive.
#include "video/bind.h"

#include <cstdio>

#include "archive/rhf.h"
#include "video/text.h"
#include "video/video.h"

const uint8_t* tile_img[8];
const uint8_t* body_img[48];
const uint8_t* head_img[12];
const uint8_t* ta_img[9];
const uint8_t* ca_img[24];
const uint8_t* ea_img[12];
redefine_step redefine_steps[12];
const uint8_t* sfx_sample[5];
uint32_t sfx_sample_size[5];
const char* obj_patch_fault = nullptr;

namespace {

enum bind_kind : uint8_t { BIND_IMAGE, BIND_RAW, BIND_FONT };

// The names of every table, in slot order ("" for a slot that stays empty).
constexpr const char* tile_names[8] = {"LSIDE",   "RSIDE",   "TOP",   "",
                                       "LSIDE_T", "RSIDE_T", "TOP_T", ""};
constexpr const char* body_codes[16] = {"1010", "0110", "1010", "0011", "1001", "0101",
                                        "0011", "0101", "1010", "1100", "1010", "1001",
                                        "1100", "0101", "0110", "0101"};
constexpr const char* face_prefix[3] = {"LS_", "RS_", "TS_"};
constexpr const char* ca_steps[8] = {"0", "1", "2", "3", "4", "3", "2", "1"};
constexpr const char* ea_steps[4] = {"0", "1", "2", "1"};
constexpr const char* redefine_names[12][2] = {
    {"XY_U", "XY_U1"}, {"XY_D", "XY_D1"}, {"XY_L", "XY_L1"}, {"XY_R", "XY_R1"},
    {"YZ_U", "YZ_U1"}, {"YZ_D", "YZ_D1"}, {"YZ_L", "YZ_L1"}, {"YZ_R", "YZ_R1"},
    {"XZ_U", "XZ_U1"}, {"XZ_D", "XZ_D1"}, {"XZ_L", "XZ_L1"}, {"XZ_R", "XZ_R1"},
};
constexpr const char* sfx_names[5] = {"BOOST3.WAV", "TICK.PCM", "EXIT.PCM", "XTRALIFE.PCM",
                                      "WDEATH2.WAV"};

// One binding: the entry name as looked up, its kind and the slot it fills.
struct binding {
    char name[16];
    uint8_t kind;
    const uint8_t** slot;
};

constexpr int MAX_BINDINGS = 256;

// Visits every binding in order; writes the entry names and slots into out.
int list_bindings(binding* out, int max) {
    int n = 0;
    auto add = [&](const uint8_t** slot, uint8_t kind, const char* a, const char* b = "",
                   const char* c = "") {
        if (n >= max) return;
        binding& e = out[n++];
        std::snprintf(e.name, sizeof e.name, "%s%s%s%s", a, b, c, kind == BIND_IMAGE ? ".HPX" : "");
        e.kind = kind;
        e.slot = slot;
    };
    for (int i = 0; i < 3; i++) {
        add(&tile_img[i], BIND_IMAGE, tile_names[i]);
        add(&tile_img[i + 4], BIND_IMAGE, tile_names[i + 4]);
    }
    for (int f = 0; f < 3; f++)
        for (int i = 0; i < 16; i++)
            add(&body_img[16 * f + i], BIND_IMAGE, face_prefix[f], "W", body_codes[i]);
    static const char* digits[4] = {"0", "1", "2", "3"};
    for (int k = 0; k < 12; k++) {
        add(&head_img[k], BIND_IMAGE, face_prefix[k / 4], "WH", digits[k % 4]);
        add(&redefine_steps[k].image, BIND_IMAGE, redefine_names[k][0]);
        add(&redefine_steps[k].image_hi, BIND_IMAGE, redefine_names[k][1]);
    }
    for (int k = 0; k < 9; k++)
        add(&ta_img[k], BIND_IMAGE, face_prefix[k / 3], "TA", digits[k % 3]);
    for (int k = 0; k < 24; k++)
        add(&ca_img[k], BIND_IMAGE, face_prefix[k / 8], "CA", ca_steps[k % 8]);
    for (int k = 0; k < 12; k++)
        add(&ea_img[k], BIND_IMAGE, face_prefix[k / 4], "EA", ea_steps[k % 4]);
    for (int k = 0; k < 5; k++) add(&sfx_sample[k], BIND_RAW, sfx_names[k]);
    add(&font_big, BIND_FONT, "TQ_FONT.DAT");
    return n;
}

}  // namespace

int obj_patch() {
    static binding list[MAX_BINDINGS];
    int n = list_bindings(list, MAX_BINDINGS);
    int ok = 1;
    obj_patch_fault = nullptr;
    for (int i = 0; i < n; i++) {
        uint32_t size = 0;
        uint8_t* p = rhf_find_sized(list[i].name, &size);
        // The image and font formats carry no length: a damaged entry is refused here,
        // once, so that drawing never reads or writes outside it.
        bool good = p != nullptr;
        if (good && list[i].kind == BIND_IMAGE)
            good = rle_valid(p, size);
        else if (good && list[i].kind == BIND_FONT)
            good = font_big_valid(p, size);
        *list[i].slot = good ? p : nullptr;
        for (int k = 0; k < 5; k++)
            if (list[i].slot == &sfx_sample[k]) sfx_sample_size[k] = good ? size : 0;
        if (!good && ok) obj_patch_fault = list[i].name;
        if (!good) ok = 0;
    }
    return ok;
}

int obj_patch_names(const char* names[], int max) {
    static binding list[MAX_BINDINGS];
    static int count = list_bindings(list, MAX_BINDINGS);
    int n = count < max ? count : max;
    for (int i = 0; i < n; i++) names[i] = list[i].name;
    return n;
}
