// The binding of named images, effect samples and the big font to archive entries.
#pragma once

#include <cstdint>

extern const uint8_t* tile_img[8];   // a plane's cell tile by ORIENT_ (4..6: the _T entries)
extern const uint8_t* body_img[48];  // worm body per face and joint (16 each)
extern const uint8_t* head_img[12];  // worm head per face and heading
extern const uint8_t* ta_img[9];     // teleport per face, 3 frames
extern const uint8_t* ca_img[24];    // charge per face, 8 frames
extern const uint8_t* ea_img[12];    // exit per face, 4 frames
struct redefine_step {
    const uint8_t* image;     // the arrow
    const uint8_t* image_hi;  // the same arrow highlighted
};
extern redefine_step redefine_steps[12];  // the key redefinition's arrows
extern const uint8_t* sfx_sample[5];      // effect samples, by SFX_ number
// The size of each effect's own archive entry: entries may share an offset, so the
// sample's address alone does not tell where it ends.
extern uint32_t sfx_sample_size[5];
enum : uint8_t { SFX_BOOST = 0, SFX_TICK = 1, SFX_EXIT = 2, SFX_XTRALIFE = 3, SFX_DEATH = 4 };

// The length to play of effect k: its fixed length, or less where its entry is shorter.
inline uint32_t sfx_length(uint8_t k, uint32_t fixed) {
    return k < 5 && sfx_sample_size[k] < fixed ? sfx_sample_size[k] : fixed;
}

int obj_patch();
// The first entry name the last obj_patch could not bind (missing or damaged), or none.
extern const char* obj_patch_fault;

// Every entry name that obj_patch looks up, in binding order (for tools and tests).
int obj_patch_names(const char* names[], int max);
