// Sound tests' shared pieces: a builder for small modules written by hand, a fresh engine
// on the headless device, and one player tick driven the way the block mixer drives it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace soundfx {

// A scratch file name of this process (test programs of several trees run side by side).
inline std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "tq_sound_" + std::to_string(getpid()) + "_" + name;
}

// A module in the chunk format, built chunk by chunk.
struct module {
    std::vector<uint8_t> b{'T', 'K', 'M', 0};

    module& word(uint8_t tag, uint8_t param) {
        b.push_back(tag);
        b.push_back(param);
        return *this;
    }
    module& bytes(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v);
        return *this;
    }
    module& bytes(const std::vector<uint8_t>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    module& u16(uint32_t v) { return bytes({uint8_t(v), uint8_t(v >> 8)}); }
    module& u32(uint32_t v) {
        return bytes({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    module& tempo(uint8_t t) { return word('B', t); }
    module& speed(uint8_t s) { return word('S', s); }
    // A 36-byte instrument header.
    module& header(uint32_t length, uint32_t loop_start, uint32_t loop_end, uint16_t rate,
                   uint8_t volume) {
        u32(length).u32(loop_start).u32(loop_end).u32(0xDEADBEEF).u16(rate);
        b.insert(b.end(), 14, 0xEE);
        bytes({volume, 0xEE, 0xEE, 0xEE});
        return *this;
    }
    module& inst(uint8_t slot, const std::vector<uint8_t>& sample, uint32_t loop_start = 0,
                 uint32_t loop_end = 0, uint16_t rate = 8000, uint8_t volume = 64) {
        word('I', slot).header(uint32_t(sample.size()), loop_start, loop_end, rate, volume);
        return bytes(sample);
    }
    module& order(std::initializer_list<uint8_t> v) {
        word('O', uint8_t(v.size()));
        return bytes(v);
    }
    // A pattern from its rows (each row's events, without the row's closing zero); rows
    // not given are empty.
    module& pattern(uint8_t slot, const std::vector<std::vector<uint8_t>>& rows) {
        std::vector<uint8_t> data;
        for (int r = 0; r < 64; r++) {
            if (r < int(rows.size())) data.insert(data.end(), rows[r].begin(), rows[r].end());
            data.push_back(0);
        }
        word('P', slot).u16(uint32_t(data.size()));
        return bytes(data);
    }
    module& end() { return word(0, 0); }
    uint16_t load() const { return tkm_load(b.data(), uint32_t(b.size())); }
};

// Event bytes: note and instrument, volume, command (each optional).
inline std::vector<uint8_t> ev(uint8_t ch, int note = -1, int inst = 0, int vol = -1, int cmd = -1,
                               int info = 0) {
    std::vector<uint8_t> e{ch};
    if (note >= 0) {
        e[0] |= 0x20;
        e.push_back(uint8_t(note));
        e.push_back(uint8_t(inst));
    }
    if (vol >= 0) {
        e[0] |= 0x40;
        e.push_back(uint8_t(vol));
    }
    if (cmd >= 0) {
        e[0] |= 0x80;
        e.push_back(uint8_t(cmd));
        e.push_back(uint8_t(info));
    }
    return e;
}
inline std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Note byte: octave and semitone (C = 0).
constexpr uint8_t note(int octave, int semitone) {
    return uint8_t(octave << 4 | semitone);
}

// One player tick as the block mixer runs it; true when it read a row.
inline bool tick() {
    if (--tkm_tick_count == 0) {
        tkm_next_row();
        return true;
    }
    for (int c = 0; c < MIX_CHANNELS; c++) tkm_tick(channels[c]);
    return false;
}
// Ticks until the next row has been read.
inline void next_row() {
    while (!tick()) {
    }
}

// A fresh engine (no device open): defaults, empty instruments, sound on.
struct Sound : ::testing::Test {
    void SetUp() override {
        hl_reset();
        sound_off.store(0);
        mix_exp = 10;
        music_volume.store(64);
        sfx_volume.store(64);
        last_pos = 0;
        mix_prepare(44100);
    }
    void TearDown() override {
        ds_done();
        sound_off.store(0);
        hl_reset();
    }
};

}  // namespace soundfx
