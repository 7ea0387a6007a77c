// Shared pieces of the music tools: an instrument (the 36-byte header fields and its
// unsigned 8-bit sample), the recipe synthesiser, and the module writer used by the song
// compiler and the .mod importer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// C of octave 4 in Hz (equal temperament, A-4 = 440).
constexpr double TKM_C4_HZ = 261.6255653;

struct tkm_inst {
    uint32_t loop_start = 0, loop_end = 0;  // loop_end - loop_start < 3: no loop
    uint16_t base_rate = 8000;              // rate at which C-4 plays the sample
    uint8_t volume = 64;                    // default volume 0..64
    std::vector<uint8_t> data;              // unsigned 8-bit, 128 is the zero line
};

// Synthesises an instrument from a recipe of key=value words (content/music/README.md).
// False with err naming the offending word and its column (1-based) in the recipe.
bool synth_recipe(const std::string& recipe, tkm_inst& out, std::string& err, int& err_col);

// Module chunks, appended to a byte buffer that starts with tkm_begin.
void tkm_put_begin(std::vector<uint8_t>& m);
void tkm_put_tempo(std::vector<uint8_t>& m, uint8_t tempo);
void tkm_put_speed(std::vector<uint8_t>& m, uint8_t speed);
// An "I" chunk (header and sample) or, with_sample false, an "F" chunk (header only).
void tkm_put_instrument(std::vector<uint8_t>& m, uint8_t slot, const tkm_inst& in,
                        bool with_sample);
void tkm_put_order(std::vector<uint8_t>& m, const std::vector<uint8_t>& order);
void tkm_put_pattern(std::vector<uint8_t>& m, uint8_t number, const std::vector<uint8_t>& packed);
void tkm_put_end(std::vector<uint8_t>& m);

// One event of a row, packed as the player reads it.
struct tkm_event {
    uint8_t channel = 0;
    uint8_t note = 0;  // octave << 4 | semitone, 254 cut, 0 none
    uint8_t inst = 0;  // slot + 1, 0 none
    int volume = -1;   // 0..64, -1 none
    int command = -1;  // 0..15, -1 none
    uint8_t info = 0;
};
void tkm_pack_event(std::vector<uint8_t>& row, const tkm_event& e);

// Song notation: compiles SRC (library: the instrument library source whose samples
// songs name) into a module. False with err as "FILE:LINE:COLUMN: message".
struct tkm_library {
    struct entry {
        uint8_t slot;
        tkm_inst inst;
    };
    std::map<std::string, entry> by_name;
};
bool song_compile(const std::string& path, const std::string& text, const tkm_library* library,
                  std::vector<uint8_t>& module, tkm_library* samples_out, std::string& err);

// Converts a 4-channel, 31-sample .mod (signatures M.K., M!K!, FLT4, 4CHN) into a module:
// samples into slots 32..62, each effect as its nearest command. False with a one-line
// err on a file it cannot read whole; warning tells what did not fit or had no equal.
bool mod_import(const uint8_t* data, size_t size, std::vector<uint8_t>& module, std::string& err,
                std::string& warning);
