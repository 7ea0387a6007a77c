// The .mod importer: a classic 4-channel, 31-sample tracker module converted into the
// game's module format. Samples go to slots 32..62 (the library keeps 0..31), periods
// become notes, and each effect becomes the nearest command the player has.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/music.h"

namespace {

// Conversion is one forward pass over a byte buffer: the header checks come first, then samples
// are unpacked, then each order-listed pattern is rewritten cell by cell. The sample rates worked
// out in the first half feed the second, since slide strengths depend on the rate of the sample
// last named on the channel. The output is appended through the tkm_put calls in a fixed order:
// begin, tempo, speed, instruments, order list, patterns, end.
constexpr int MOD_SAMPLES = 31;
constexpr int FIRST_SLOT = 32;
// 20 title bytes, 31 headers of 30, song length and one more byte, 128 orders and 4 signature
// bytes: 20 + 930 + 2 + 128 + 4 = 1084.
constexpr size_t HEADER = 1084;  // title, 31 sample headers, order list, signature

uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// Our period of each note, octave 1..8 (C-1 is 13696, B-8 is 56).
int nearest_note(int mod_period) {
    static const int periods[12] = {27392, 25856, 24384, 23040, 21696, 20480,
                                    19328, 18240, 17216, 16256, 15360, 14496};
    // A .mod period is a quarter of ours: its C-2 (428) is our C-4 (1712).
    const double want = mod_period * 4.0;
    int best = 0;
    double best_err = 1e9;
    for (int oct = 1; oct <= 8; ++oct)
        for (int s = 0; s < 12; ++s) {
            const double err = std::fabs(std::log(double(periods[s] >> oct) / want));
            if (err < best_err) best_err = err, best = oct << 4 | s;
        }
    return best;
}

// Fixed-point product, about base_rate x 0.0325: a rate of 8287 gives 269. The largest 16-bit rate
// gives about 2130, so the mask cuts nothing off.
uint16_t slide_unit(uint16_t base_rate) {
    return uint16_t(((uint64_t(base_rate) * 1116822375ull) >> 35) & 0xFFF);
}

// The info byte x' for a slide of x .mod period units per tick: ours moves
// (slide_unit x x') >> 6 of our units (four to one of theirs) in 8 signed bits.
uint8_t slide_info(int x, uint16_t base_rate) {
    const uint32_t unit = std::max<uint32_t>(1, slide_unit(base_rate));
    int v = int(std::lround(x * 4.0 * 64.0 / unit));
    // A small slide must not round away to 0. The loop then lowers v until the step fits: at unit
    // 269 the largest is 30, as 269 x 30 >> 6 is 126 while 31 would give 130.
    v = std::clamp(v, 1, 255);
    while (v > 1 && ((unit * uint32_t(v)) >> 6) > 127) --v;
    return uint8_t(v);
}

}  // namespace

// Returns false with err set on bad input; those exits all come before module is cleared, so its
// old content survives a failure. On success warning may hold notes on what was lost. It is
// appended to and never cleared here, so pass it in empty.
bool mod_import(const uint8_t* data, size_t size, std::vector<uint8_t>& module, std::string& err,
                std::string& warning) {
    if (size < HEADER) {
        err = "too short for a 31-sample module header (" + std::to_string(size) + " bytes)";
        return false;
    }
    const uint8_t* sig = data + 1080;
    static const char* const sigs[] = {"M.K.", "M!K!", "FLT4", "4CHN"};
    bool known = false;
    for (const char* s : sigs) known |= std::memcmp(sig, s, 4) == 0;
    if (!known) {
        std::string shown;
        for (int i = 0; i < 4; ++i) shown += sig[i] >= 32 && sig[i] < 127 ? char(sig[i]) : '?';
        err = "signature '" + shown +
              "' is not a 4-channel, 31-sample module (M.K., M!K!, FLT4, 4CHN)";
        return false;
    }
    const int song_len = data[950];
    if (song_len < 1 || song_len > 128) {
        err = "song length " + std::to_string(song_len) + " (1..128)";
        return false;
    }
    const uint8_t* orders = data + 952;
    int patterns = 0;
    // All 128 entries count, even those past the song length, because the sample data starts after
    // every stored pattern. Only the played entries are held to 0..63 below.
    for (int i = 0; i < 128; ++i) patterns = std::max(patterns, orders[i] + 1);
    for (int i = 0; i < song_len; ++i)
        if (orders[i] > 63) {
            err = "order entry " + std::to_string(i) + " names pattern " +
                  std::to_string(orders[i]) + ": the game holds patterns 0..63";
            return false;
        }
    const size_t pattern_bytes = size_t(patterns) * 1024;
    if (HEADER + pattern_bytes > size) {
        err = "truncated: " + std::to_string(patterns) + " patterns need " +
              std::to_string(HEADER + pattern_bytes) + " bytes, the file has " +
              std::to_string(size);
        return false;
    }
    // Samples.
    tkm_inst insts[MOD_SAMPLES];
    size_t at = HEADER + pattern_bytes;
    for (int s = 0; s < MOD_SAMPLES; ++s) {
        const uint8_t* h = data + 20 + 30 * s;
        const size_t len = size_t(be16(h + 22)) * 2;
        // Moves the low nibble to the top and shifts it back to extend its sign: 0x0F becomes -1,
        // 0x08 becomes -8.
        const int fine = int8_t(uint8_t(h[24] << 4)) >> 4;  // -8..7, eighths of a semitone
        tkm_inst& in = insts[s];
        in.volume = uint8_t(std::min<int>(h[25], 64));
        // PAL timing: its C-2 (period 428) plays at 3546895 / 428 Hz.
        in.base_rate = uint16_t(std::lround(3546895.0 / 428.0 * std::pow(2.0, fine / 96.0)));
        // at never passes size, as it grows only after this check.
        if (at + len > size) {
            err = "truncated: sample " + std::to_string(s + 1) + " needs " + std::to_string(len) +
                  " bytes, " + std::to_string(size - std::min(size, at)) + " are left";
            return false;
        }
        in.data.resize(len);
        // Flips the top bit to turn signed samples into unsigned ones: silence goes from 0x00 to
        // 0x80.
        for (size_t i = 0; i < len; ++i) in.data[i] = uint8_t(data[at + i] ^ 0x80);
        at += len;
        // Offsets and lengths are stored in 16-bit words, hence the doubling. A repeat of one word
        // (2 bytes) is the format's way to say no loop.
        const size_t ls = size_t(be16(h + 26)) * 2, ll = size_t(be16(h + 28)) * 2;
        if (ll > 2 && ls < len) {
            in.loop_start = uint32_t(ls);
            in.loop_end = uint32_t(std::min(len, ls + ll));
            in.data.resize(in.loop_end);  // nothing past the loop is ever heard
        }
    }
    module.clear();
    tkm_put_begin(module);
    tkm_put_tempo(module, 125);
    tkm_put_speed(module, 6);
    for (int s = 0; s < MOD_SAMPLES; ++s)
        tkm_put_instrument(module, uint8_t(FIRST_SLOT + s), insts[s], true);
    int used_len = std::min(song_len, 64);
    if (song_len > 64)
        warning = "only the first 64 of " + std::to_string(song_len) + " order entries fit";
    tkm_put_order(module, std::vector<uint8_t>(orders, orders + used_len));
    // Patterns, as far as the order list uses them.
    std::vector<bool> used(64, false);
    // The 0..63 check on the orders above keeps this index inside the vector.
    for (int i = 0; i < used_len; ++i) used[orders[i]] = true;
    // Starts at the speed written to the module above; fine volume slides need it to know the
    // ticks in a row.
    int speed = 6;
    int last_sample[4] = {0, 0, 0, 0};
    int dropped = 0;
    for (int p = 0; p < patterns && p < 64; ++p) {
        if (!used[size_t(p)]) continue;
        std::vector<uint8_t> packed;
        for (int r = 0; r < 64; ++r) {
            for (int c = 0; c < 4; ++c) {
                const uint8_t* cell =
                    data + HEADER + size_t(p) * 1024 + size_t(r) * 16 + size_t(c) * 4;
                // The sample number is split over two bytes. Cell 11 AC 2C 20 reads as sample 0x12
                // (18), period 0x1AC (428), effect 0xC with x = 0x20.
                const int sample = (cell[0] & 0xF0) | (cell[2] >> 4);
                const int period = (cell[0] & 0x0F) << 8 | cell[1];
                const int fx = cell[2] & 0x0F, x = cell[3], hi = x >> 4, lo = x & 15;
                tkm_event e;
                e.channel = uint8_t(c);
                // A note without a sample number reuses the channel's last one, so it is kept
                // across rows. Until one is named, the rate is that of an untuned sample, 8287.
                if (sample >= 1 && sample <= MOD_SAMPLES) last_sample[c] = sample;
                const uint16_t rate = last_sample[c] ? insts[last_sample[c] - 1].base_rate : 8287;
                if (period) {
                    e.note = uint8_t(nearest_note(period));
                    // A .mod note restarts its channel's sample; ours needs the instrument.
                    if (last_sample[c]) e.inst = uint8_t(FIRST_SLOT + last_sample[c]);
                } else if (sample >= 1 && sample <= MOD_SAMPLES) {
                    // A sample number alone sets the volume without restarting.
                    e.volume = insts[sample - 1].volume;
                }
                switch (fx) {
                    case 0x0:
                        if (x) ++dropped;  // arpeggio
                        break;
                    case 0x1:
                        if (x) e.command = 6, e.info = slide_info(x, rate);
                        break;
                    case 0x2:
                        if (x) e.command = 5, e.info = slide_info(x, rate);
                        break;
                    case 0x3:
                        // Slides towards the cell's note. A zero x stays 0 instead of being raised
                        // to 1, since in a .mod it means carry on at the earlier speed. At rate
                        // 8287, x = 4 gives 1024 / 269, rounded to 4.
                        e.command = 7;
                        e.info =
                            x ? uint8_t(std::clamp<long>(
                                    std::lround(x * 256.0 / std::max<int>(1, slide_unit(rate))), 1,
                                    255))
                              : 0;
                        break;
                    case 0x4:
                        e.command = 8, e.info = uint8_t(x);
                        break;
                    case 0x5:
                        e.command = 7, e.info = 0, ++dropped;
                        break;  // its volume slide
                    case 0x6:
                        e.command = 8, e.info = 0, ++dropped;
                        break;
                    case 0x9:
                        e.command = 15, e.info = uint8_t(x);
                        break;
                    // The upward slide wins when both nibbles are set: 0x52 becomes 0x50.
                    case 0xA:
                        if (hi)
                            e.command = 4, e.info = uint8_t(hi << 4);
                        else if (lo)
                            e.command = 4, e.info = uint8_t(lo);
                        break;
                    case 0xB: {
                        // The info byte names the order before the target: x = 5 gives 4, and
                        // target 0 gives the last kept order. Jumps past the kept orders go to 0.
                        const int target = x < used_len ? x : 0;
                        e.command = 2;
                        e.info = uint8_t(target == 0 ? used_len - 1 : target - 1);
                        break;
                    }
                    case 0xC:
                        // Runs after the sample's own volume was set above, so the explicit one
                        // wins.
                        e.volume = std::min(x, 64);
                        break;
                    case 0xD:
                        e.command = 3, e.info = 0;
                        if (x) ++dropped;  // the row to break to
                        break;
                    case 0xE:
                        // A slide skips the row's first tick, so the amount is divided by speed -
                        // 1, rounded: at speed 6, lo = 8 gives (8 + 2) / 5 = 2 per tick. Small
                        // amounts still give 1, and speed 1 does not divide by zero.
                        if ((hi == 0xA || hi == 0xB) && lo) {
                            // Fine volume slide: spread over the row's ticks.
                            const int per_tick = std::clamp(
                                (lo + std::max(1, speed - 1) / 2) / std::max(1, speed - 1), 1, 15);
                            e.command = 4;
                            e.info = uint8_t(hi == 0xA ? per_tick << 4 : per_tick);
                        } else if (hi == 0xC && lo == 0) {
                            e.note = 254, e.inst = 0;
                        } else if (x) {
                            ++dropped;
                        }
                        break;
                    // One effect carries both settings: below 32 it is ticks per row, from 32 up a
                    // tempo, with 32..47 raised to 48.
                    case 0xF:
                        if (x == 0) {
                            ++dropped;
                        } else if (x < 32) {
                            speed = x;
                            e.command = 1, e.info = uint8_t(x);
                        } else {
                            e.command = 1, e.info = uint8_t(std::max(x, 48));
                        }
                        break;
                    default:
                        if (x || fx) ++dropped;  // tremolo, panning
                        break;
                }
                if (e.note == 254) e.inst = 0;
                tkm_pack_event(packed, e);
            }
            // A zero byte closes each row, empty ones included, so a pattern always has 64 of
            // them.
            packed.push_back(0);
        }
        tkm_put_pattern(module, uint8_t(p), packed);
    }
    tkm_put_end(module);
    if (dropped) {
        if (!warning.empty()) warning += "; ";
        warning += std::to_string(dropped) + " effects without an equal were left out";
    }
    return true;
}
