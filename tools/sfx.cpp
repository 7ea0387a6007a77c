// The sound effects, synthesised by a small deterministic integer generator: layers of a
// waveform with a pitch ramp, vibrato, an envelope and one-pole filters, summed into raw
// unsigned 8-bit mono at 22050 per second (no header, also for the ".WAV" names).
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "content.h"

namespace {

constexpr int RATE = 22050;

enum wave_kind { W_SQUARE, W_SAW, W_TRI, W_SINE, W_NOISE };

struct sfx_layer {
    wave_kind wave;
    int start, length;    // in samples
    int f0, f1;           // pitch in Hz at the start and the end (a linear ramp)
    int volume;           // peak level in output steps (the zero line is 128)
    int attack, release;  // linear ramps at the start and the end, in samples
    int decay;            // exponential decay: the level halves every `decay` samples (0: none)
    int duty = 128;       // square: high part of the cycle, of 256
    int lowpass = 256;    // one-pole low-pass coefficient of 256 (256: open)
    int highpass = 0;     // one-pole high-pass coefficient of 256 (0: off)
    int vib_hz = 0, vib_depth = 0;  // vibrato rate and depth (Hz)
};

// Integer sine of a 16-bit phase, range -32767..32767 (Bhaskara's approximation).
int isine(uint32_t phase16) {
    const int64_t half = 32768;
    const int64_t p = phase16 & 0x7FFF;
    const int64_t a = 16 * p * (half - p);
    const int64_t y = 32767 * a / (5 * half * half - 4 * p * (half - p));
    return (phase16 & 0x8000) ? -int(y) : int(y);
}

// A layer's samples added into acc (signed, in output steps).
void render_layer(const sfx_layer& l, std::vector<int>& acc, uint32_t seed) {
    uint32_t phase = 0, noise = seed, vphase = 0;
    int held = 0;
    int lp = 0, hp_in = 0, hp = 0;
    for (int i = 0; i < l.length; ++i) {
        const int t = l.start + i;
        if (t < 0 || t >= int(acc.size())) continue;
        int64_t hz = l.f0 + int64_t(l.f1 - l.f0) * i / std::max(1, l.length - 1);
        if (l.vib_depth) {
            vphase += uint32_t((uint64_t(l.vib_hz) << 32) / RATE);
            hz += int64_t(l.vib_depth) * isine(vphase >> 16) / 32767;
        }
        const uint32_t before = phase;
        phase += uint32_t((uint64_t(std::max<int64_t>(hz, 1)) << 32) / RATE);
        const uint32_t p16 = phase >> 16;
        int v = 0;  // -32767..32767
        switch (l.wave) {
            case W_SQUARE:
                v = int(p16 >> 8) < l.duty ? 32767 : -32767;
                break;
            case W_SAW:
                v = int(p16) - 32768;
                break;
            case W_TRI:
                v = p16 < 32768 ? int(p16) * 2 - 32767 : 32767 - (int(p16) - 32768) * 2;
                break;
            case W_SINE:
                v = isine(p16);
                break;
            case W_NOISE:
                if (phase < before || i == 0) {  // a new random level once per cycle
                    noise = noise * 1664525u + 1013904223u;
                    held = int(noise >> 16) - 32768;
                }
                v = held;
                break;
        }
        lp += (v - lp) * l.lowpass / 256;
        v = lp;
        if (l.highpass) {
            hp = (hp + v - hp_in) * (256 - l.highpass) / 256;
            hp_in = v;
            v = hp;
        }
        int64_t env = 256;
        if (i < l.attack) env = env * i / l.attack;
        if (l.length - i < l.release) env = env * (l.length - i) / l.release;
        if (l.decay) {
            // 2^(-i/decay) in 8.8 steps: whole halvings by shift, the rest linearly.
            const int halvings = i / l.decay, rest = i % l.decay;
            int64_t d = halvings >= 16 ? 0 : (65536 >> halvings);
            d -= d * rest / (2 * l.decay);
            env = env * d / 65536;
        }
        acc[size_t(t)] += int(int64_t(v) * l.volume / 32767 * env / 256);
    }
}

// Sums the layers, limits the peaks below clipping and fades both ends to the zero line.
std::vector<uint8_t> render(int length, std::initializer_list<sfx_layer> layers) {
    std::vector<int> acc(size_t(length), 0);
    uint32_t seed = 12345;
    for (const sfx_layer& l : layers) render_layer(l, acc, seed += 7919);
    // Loud mixes are scaled down as a whole, so no peak is clipped.
    int peak = 1;
    for (int v : acc) peak = std::max(peak, std::abs(v));
    const int limit = 100;
    std::vector<uint8_t> out(static_cast<size_t>(length));
    const int fade_in = 64, fade_out = std::min(length / 4, 600);
    for (int i = 0; i < length; ++i) {
        int64_t v = acc[size_t(i)];
        if (peak > limit) v = v * limit / peak;
        if (i < fade_in) v = v * i / fade_in;
        if (length - 1 - i < fade_out) v = v * (length - 1 - i) / fade_out;
        out[size_t(i)] = uint8_t(128 + v);
    }
    return out;
}

int note_hz(int semitones_from_a4) {
    // 440 * 2^(n/12), from a table of one octave in 1/100 Hz.
    static constexpr int octave[12] = {44000, 46616, 49388, 52325, 55437, 58733,
                                       62225, 65926, 69846, 73999, 78399, 83061};
    int n = semitones_from_a4, shift = 0;
    while (n < 0) n += 12, --shift;
    while (n >= 12) n -= 12, ++shift;
    const int hz100 = shift >= 0 ? octave[n] << shift : octave[n] >> -shift;
    return hz100 / 100;
}

// A charge eaten: a bright rising boost with a shimmering tail.
std::vector<uint8_t> sfx_boost() {
    return render(22100,
                  {
                      {W_SQUARE, 0, 7000, 220, 880, 46, 40, 1200, 0, 96, 150},
                      {W_SQUARE, 60, 7000, 222, 884, 26, 40, 1200, 0, 64, 110},
                      {W_SINE, 0, 5000, 110, 440, 40, 40, 1500, 0},
                      {W_TRI, 6000, 16000, 880, 1760, 44, 100, 14000, 5000, 128, 256, 0, 7, 18},
                      {W_SQUARE, 6000, 16000, 1320, 1320, 12, 100, 14000, 4000, 64, 90, 0, 9, 12},
                      {W_NOISE, 0, 2600, 6000, 9000, 14, 20, 2000, 0, 128, 256, 120},
                  });
}

// The clock running out: a short, dry wooden tick.
std::vector<uint8_t> sfx_tick() {
    return render(2205, {
                            {W_SINE, 0, 2000, 1800, 1500, 90, 6, 400, 260},
                            {W_SINE, 0, 1400, 3400, 3200, 30, 4, 300, 160},
                            {W_NOISE, 0, 300, 9000, 9000, 40, 2, 150, 70, 128, 200, 80},
                        });
}

// Leaving a level: a rising whoosh with a falling shimmer behind it.
std::vector<uint8_t> sfx_exit() {
    return render(11025, {
                             {W_TRI, 0, 11025, 160, 1400, 60, 1500, 3500, 0},
                             {W_SAW, 0, 11025, 80, 700, 24, 1500, 3500, 0, 128, 60},
                             {W_NOISE, 0, 11025, 3000, 12000, 40, 3000, 4000, 0, 128, 90, 60},
                             {W_SINE, 5000, 6025, 2000, 900, 30, 200, 3000, 0, 128, 256, 0, 12, 40},
                         });
}

// An extra life: a quick rising major arpeggio that rings out.
std::vector<uint8_t> sfx_xtralife() {
    const int step = 1500;
    const int notes[4] = {3, 7, 10, 15};  // C, E, G, C above A4
    auto tone = [&](int k, int len, int vol, int release, int decay, int vib) {
        const int hz = note_hz(notes[k]);
        return sfx_layer{W_SQUARE, k * step,         len, hz, hz, vol, 30, release,
                         decay,    k == 3 ? 96 : 64, 160, 0,  6,  vib};
    };
    const int last = 11025 - 3 * step;
    const int top = note_hz(notes[3] + 12);
    return render(11025, {
                             tone(0, 2 * step, 40, 600, 900, 0),
                             tone(1, 2 * step, 40, 600, 900, 0),
                             tone(2, 2 * step, 40, 600, 900, 0),
                             tone(3, last, 48, 3000, 2200, 6),
                             {W_SINE, 3 * step, last, top, top, 20, 30, 3000, 1800},
                         });
}

// The worm's death: a falling, crunching groan.
std::vector<uint8_t> sfx_death() {
    return render(11438, {
                             {W_SAW, 0, 11438, 520, 45, 60, 20, 2500, 0, 128, 140},
                             {W_SQUARE, 0, 11438, 262, 30, 34, 20, 2500, 0, 80, 100},
                             {W_NOISE, 0, 11438, 2600, 300, 56, 20, 3000, 3500, 128, 120},
                             {W_NOISE, 0, 900, 9000, 9000, 40, 2, 400, 300, 128, 256, 90},
                         });
}

bool gen_sfx(const std::string&, entry_map& out, std::string&) {
    out["BOOST3.WAV"] = sfx_boost();
    out["TICK.PCM"] = sfx_tick();
    out["EXIT.PCM"] = sfx_exit();
    out["XTRALIFE.PCM"] = sfx_xtralife();
    out["WDEATH2.WAV"] = sfx_death();
    return true;
}
TQ_CONTENT_GEN("sound effects", 40, gen_sfx);

}  // namespace
