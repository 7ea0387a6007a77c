// The instrument synthesiser: a recipe of key=value words describes layers (waveform,
// pitch sweep, envelope, FM, vibrato) mixed through a filter, then looped, normalised and
// quantised to unsigned 8-bit. Deterministic: the same recipe gives the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "formats/music.h"

namespace {

// Turns a recipe into an 8-bit sample, and appends the chunks of a module to a byte buffer.
// parse_recipe fills the settings; synth_recipe then adds up the layers in one buffer of doubles,
// filters it, removes the offset, closes the loop or fades the end, and scales the result to
// bytes. The layers draw from one noise generator in turn, so adding or moving a noise or pluck
// layer changes the noise of those after it. The chunk writers keep no state: the caller must
// start with tkm_put_begin and finish with tkm_put_end.
enum wave_kind { W_SINE, W_TRI, W_SAW, W_SQUARE, W_NOISE, W_PLUCK };

// One voice of the mix. The defaults give a steady sine at C-4 with a 2 ms attack.
struct layer {
    wave_kind wave = W_SINE;
    double hz = TKM_C4_HZ, semi = 0, detune = 0;  // detune in cents
    double sweep = 0, sweep_t = 0.05;             // semitones above, falling exponentially
    // duty is the part of the cycle spent high; pwm is the rate in Hz at which it swings by
    // pwm_depth either way.
    double duty = 0.5, pwm = 0, pwm_depth = 0;
    // attack and decay are in seconds. With decay 0 the level stays full and sustain has no
    // effect.
    double attack = 0.002, decay = 0, sustain = 1, amp = 1;
    double fm = 0, fm_index = 0, fm_decay = 0;  // modulator ratio, index, index time
    double vib = 0, vib_cents = 0;
    double start = 0;  // seconds
};

// Settings for the whole sound, with the layers in the order they were written.
struct recipe {
    // rate 0 means that it is worked out from cycle, the samples per period of C-4. len and loop
    // are in seconds, and loop 0 makes a one-shot sound.
    double rate = 0, cycle = 250, len = 0.5, loop = 0, gain = 1;
    int volume = 64;
    // A cutoff of 0 turns its filter off. lp2 is -1 when no sweep is wanted, a value the recipe
    // itself cannot give.
    double lp = 0, lp2 = -1, lp_t = 0.1, q = 0, hp = 0, drive = 0;
    char vowel = 0;
    uint32_t seed = 1;
    std::vector<layer> layers;
};

// The whole word must be a finite number: an empty value, trailing letters, inf and nan are
// refused.
bool parse_num(const std::string& v, double& out) {
    char* end = nullptr;
    out = std::strtod(v.c_str(), &end);
    return !v.empty() && end && *end == 0 && std::isfinite(out);
}

// A small seeded generator, so that noise is the same on every machine.
struct lcg {
    uint32_t s;
    double next() {
        // The 32-bit wrap-around is part of the generator. Read as signed and divided by 2^31, the
        // state gives values from -1 up to just below 1.
        s = s * 1664525u + 1013904223u;
        return double(int32_t(s)) / 2147483648.0;
    }
};

// State-variable filter in trapezoidal form: stable at every cutoff and resonance.
// q 0..0.97 raises the resonance from none (Q 0.5) to about 16.
struct svf {
    double ic1 = 0, ic2 = 0;
    // Advances the filter by one sample and gives its three outputs together. It must run once per
    // sample, in order, because the state carries over.
    void run(double in, double g, double q, double& lo, double& bp, double& hi) {
        const double k = 2.0 * (1.0 - q);
        const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        const double v3 = in - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        lo = v2;
        bp = v1;
        hi = in - k * v1 - v2;
    }
};

// The tangent grows without bound towards half the sample rate, so the cutoff is held at 0.45 of
// the rate: 3600 Hz at a rate of 8000.
double svf_coef(double hz, double rate) {
    return std::tan(std::numbers::pi * std::min(hz, rate * 0.45) / rate);
}

// Adds one layer onto acc without clearing it, which is how the layers mix.
void render_layer(const layer& l, const recipe& r, double rate, std::vector<double>& acc,
                  lcg& rng) {
    const size_t n = acc.size();
    const double base = l.hz * std::pow(2.0, l.semi / 12.0 + l.detune / 1200.0);
    double phase = 0, mphase = 0;
    // Karplus-Strong string: a noise burst in a delay line one period long.
    std::vector<double> line;
    size_t lp = 0;
    if (l.wave == W_PLUCK) {
        // The length of the line sets the pitch, so sweep and vibrato do not bend a pluck. At
        // least two cells are needed for the averaging with a neighbour below.
        line.resize(std::max<size_t>(2, size_t(std::lround(rate / base))));
        for (double& v : line) v = rng.next();
    }
    // A layer that starts after the end of the sound adds nothing. Its envelope and sweeps count
    // time from here.
    const size_t first = size_t(l.start * rate);
    for (size_t i = first; i < n; ++i) {
        const double t = double(i - first) / rate;
        // With sweep 12 the layer starts an octave high and is still about 4.4 semitones above its
        // pitch after sweep_t seconds.
        double hz = base * std::pow(2.0, l.sweep * std::exp(-t / l.sweep_t) / 12.0);
        if (l.vib > 0)
            hz *= std::pow(2.0, l.vib_cents / 1200.0 * std::sin(2 * std::numbers::pi * l.vib * t));
        double v = 0;
        const double p = phase - std::floor(phase);
        switch (l.wave) {
            case W_SINE: {
                // The modulation fades with its own time; with fm_decay 0 it keeps its full depth.
                double idx = l.fm_index * (l.fm_decay > 0 ? std::exp(-t / l.fm_decay) : 1.0);
                v = std::sin(2 * std::numbers::pi * p +
                             idx * std::sin(2 * std::numbers::pi * mphase));
                break;
            }
            case W_TRI:
                v = p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
                break;
            case W_SAW:
                v = 2 * p - 1;
                break;
            case W_SQUARE: {
                // Where the swing takes d outside 0..1, the wave rests at one level for that
                // stretch.
                const double d = l.duty + l.pwm_depth * std::sin(2 * std::numbers::pi * l.pwm * t);
                v = p < d ? 1 : -1;
                break;
            }
            case W_NOISE:
                v = rng.next();
                break;
            case W_PLUCK: {
                const size_t nx = (lp + 1) % line.size();
                v = line[lp];
                // Averaging neighbours dulls the string as it rings, and the factor 0.998 makes it
                // die away. The cell is read into v first, so the burst itself is heard on the
                // first pass.
                line[lp] = 0.5 * (line[lp] + line[nx]) * 0.998;
                lp = nx;
                break;
            }
        }
        // The phase is summed step by step, not computed from t, so a changing pitch does not make
        // the wave jump.
        phase += hz / rate;
        // The modulator follows the carrier's bent pitch, which keeps their ratio fixed during
        // sweeps and vibrato.
        mphase += hz * l.fm / rate;
        double env = l.attack > 0 && t < l.attack ? t / l.attack : 1.0;
        // The decay counts from the layer's start, not from the end of the attack, and the two
        // multiply. With s=0.5 and d=0.2 the level is about 0.68 after 0.2 seconds.
        if (l.decay > 0) env *= l.sustain + (1 - l.sustain) * std::exp(-t / l.decay);
        acc[i] += v * env * l.amp;
    }
    (void)r;
}

// Formant filter bank for choir-like voices: three band-passes at the vowel's formants.
double vowel_run(std::array<svf, 3>& f, char vowel, double in, double rate) {
    static const double a[3] = {730, 1090, 2440}, o[3] = {570, 840, 2410}, u[3] = {300, 870, 2240};
    const double* fr = vowel == 'o' ? o : vowel == 'u' ? u : a;
    const double amp[3] = {1.0, 0.6, 0.25};
    double out = 0, lo, bp, hi;
    for (int k = 0; k < 3; ++k) {
        // At 0.9 the damping is 0.2, a Q of 5, narrow enough for the three bands to stand apart.
        f[k].run(in, svf_coef(fr[k], rate), 0.9, lo, bp, hi);
        out += bp * amp[k];
    }
    return out;
}

// Reads the words from left to right. A layer key changes the latest wave= before it, while global
// keys may stand anywhere; a repeated key takes its last value. col is left at the word that
// failed.
bool parse_recipe(const std::string& text, recipe& r, std::string& err, int& col) {
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        if (pos >= text.size()) break;
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const std::string word = text.substr(pos, end - pos);
        col = int(pos) + 1;
        const size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) {
            err = "'" + word + "' is not a key=value word";
            return false;
        }
        const std::string k = word.substr(0, eq), v = word.substr(eq + 1);
        if (k == "wave") {
            static const std::pair<const char*, wave_kind> kinds[] = {
                {"sine", W_SINE},     {"tri", W_TRI},     {"saw", W_SAW},
                {"square", W_SQUARE}, {"noise", W_NOISE}, {"pluck", W_PLUCK}};
            // Every wave= starts from the defaults; nothing carries over from the layer before.
            layer l;
            bool found = false;
            for (const auto& [name, kind] : kinds)
                if (v == name) l.wave = kind, found = true;
            if (!found) {
                err = "unknown wave '" + v + "' (sine, tri, saw, square, noise, pluck)";
                return false;
            }
            r.layers.push_back(l);
        } else if (k == "vowel") {
            if (v != "a" && v != "o" && v != "u") {
                err = "vowel is a, o or u";
                return false;
            }
            r.vowel = v[0];
        } else {
            double x;
            if (!parse_num(v, x)) {
                err = "'" + v + "' is not a number";
                return false;
            }
            layer* l = r.layers.empty() ? nullptr : &r.layers.back();
            struct gkey {
                const char* name;
                double* field;
                double lo, hi;
            };
            // The table points at doubles, so these two integer fields are edited through copies
            // and written back below, which cuts off fractions: vol=12.7 becomes 12.
            double volume = r.volume, seed = r.seed;
            const gkey globals[] = {
                {"rate", &r.rate, 1000, 65535}, {"cycle", &r.cycle, 16, 250},
                {"len", &r.len, 0.001, 4},      {"loop", &r.loop, 0, 4},
                {"gain", &r.gain, 0.01, 1},     {"vol", &volume, 0, 64},
                {"lp", &r.lp, 0, 30000},        {"lp2", &r.lp2, 0, 30000},
                {"lpt", &r.lp_t, 0.001, 10},    {"q", &r.q, 0, 0.97},
                {"hp", &r.hp, 0, 30000},        {"drive", &r.drive, 0, 20},
                {"seed", &seed, 0, 1e9},
            };
            // Sets the named field when k is one of keys; false only for a value out of range.
            bool done = false;
            // An unknown name returns true with done still false, so that the layer table can be
            // tried next.
            auto set_key = [&](const gkey* keys, size_t count) {
                for (size_t i = 0; i < count; ++i) {
                    const gkey& g = keys[i];
                    if (k != g.name) continue;
                    if (x < g.lo || x > g.hi) {
                        char range[64];
                        std::snprintf(range, sizeof range, "%g..%g", g.lo, g.hi);
                        err = k + " must lie in " + range;
                        return false;
                    }
                    *g.field = x;
                    done = true;
                }
                return true;
            };
            if (!set_key(globals, std::size(globals))) return false;
            r.volume = int(volume);
            r.seed = uint32_t(seed);
            // Before the first wave= a misspelt key gets this message too, since there is no layer
            // table to look it up in.
            if (!done) {
                if (!l) {
                    err = "'" + k + "' belongs to a layer: start one with wave=";
                    return false;
                }
                const gkey lkeys[] = {
                    {"hz", &l->hz, 1, 20000},
                    {"semi", &l->semi, -48, 48},
                    {"detune", &l->detune, -1200, 1200},
                    {"sweep", &l->sweep, -96, 96},
                    {"sweept", &l->sweep_t, 0.0001, 10},
                    {"duty", &l->duty, 0, 1},
                    {"pwm", &l->pwm, 0, 100},
                    {"pwmd", &l->pwm_depth, 0, 0.5},
                    {"a", &l->attack, 0, 4},
                    {"d", &l->decay, 0, 10},
                    {"s", &l->sustain, 0, 1},
                    {"amp", &l->amp, 0, 4},
                    {"fm", &l->fm, 0, 16},
                    {"fmi", &l->fm_index, 0, 50},
                    {"fmd", &l->fm_decay, 0, 10},
                    {"vib", &l->vib, 0, 50},
                    {"vibc", &l->vib_cents, 0, 1200},
                    {"start", &l->start, 0, 4},
                };
                if (!set_key(lkeys, std::size(lkeys))) return false;
                if (!done) {
                    err = "unknown key '" + k + "'";
                    return false;
                }
            }
        }
        pos = end;
    }
    // Errors about the recipe as a whole point to its start. The rate check in synth_recipe relies
    // on this as well.
    col = 1;
    if (r.layers.empty()) {
        err = "a recipe needs at least one wave=";
        return false;
    }
    return true;
}

}  // namespace

bool synth_recipe(const std::string& text, tkm_inst& out, std::string& err, int& err_col) {
    recipe r;
    if (!parse_recipe(text, r, err, err_col)) return false;
    // Pitched instruments hold a whole number of samples per cycle of C-4, so that their
    // loops close exactly; unpitched ones name their rate.
    const double rate = r.rate > 0 ? r.rate : std::round(r.cycle * TKM_C4_HZ);
    // The rate must fit the 16-bit header field. The ranges of the keys already ensure it, as
    // cycle=250 gives 65406, but a cycle of 251 would give 65668.
    if (rate > 65535) {
        err = "cycle too long: the base rate must stay below 65536";
        return false;
    }
    const double period = rate / TKM_C4_HZ;
    size_t total = size_t(std::lround(r.len * rate));
    size_t loop_len = 0;
    if (r.loop > 0) {
        // The loop is rounded to whole cycles of C-4, at least one. With cycle=250 and loop=0.1,
        // 26.16 cycles become 26, or 6500 samples.
        loop_len = size_t(std::max(1.0, std::round(r.loop * rate / period)) * period + 0.5);
        // The fade reads audio from one loop length earlier, so there must be at least that much
        // before the loop, even if len asks for less.
        total = std::max(total, loop_len * 2);
    }
    std::vector<double> acc(total, 0.0);
    lcg rng{r.seed * 2654435761u + 12345u};
    for (const layer& l : r.layers) render_layer(l, r, rate, acc, rng);
    // The filters start from silence and keep their state over the whole sound.
    svf f, h;
    std::array<svf, 3> formants{};
    for (size_t i = 0; i < total; ++i) {
        double v = acc[i], lo, bp, hi;
        if (r.vowel) v = vowel_run(formants, r.vowel, v, rate);
        if (r.lp > 0) {
            const double t = double(i) / rate;
            const double to = r.lp2 >= 0 ? r.lp2 : r.lp;
            // Without lp2 the cutoff stays at lp. With lp=4000 and lp2=500 it has come down to
            // about 1788 Hz after lpt seconds.
            const double fc = to + (r.lp - to) * std::exp(-t / r.lp_t);
            f.run(v, svf_coef(std::max(20.0, fc), rate), r.q, lo, bp, hi);
            v = lo;
        }
        if (r.hp > 0) {
            h.run(v, svf_coef(r.hp, rate), 0, lo, bp, hi);
            v = hi;
        }
        // Dividing by tanh(drive) keeps an input of 1 at 1, so more drive bends the curve without
        // raising full scale.
        if (r.drive > 0) v = std::tanh(v * r.drive) / std::tanh(r.drive);
        acc[i] = v;
    }
    // No offset from the zero line (narrow pulses and saturation make one): a DC blocker
    // at 8 Hz, whose output settles into the same cycle as its input before any loop.
    const double pole = 1.0 - 2 * std::numbers::pi * 8.0 / rate;
    // Blocks a constant level by taking differences; the pole, about 0.9937 at a rate of 8000,
    // restores what lies above the cutoff. The input must be saved before v is overwritten.
    double prev_in = 0, prev_out = 0;
    for (double& v : acc) {
        const double o = v - prev_in + pole * prev_out;
        prev_in = v;
        prev_out = o;
        v = o;
    }
    // A loop fades its last half into the audio before it, so the jump back is seamless.
    size_t loop_start = 0;
    if (loop_len) {
        loop_start = total - loop_len;
        const size_t x = std::min(loop_len / 2, loop_start);
        std::vector<double> orig = acc;
        for (size_t k = 0; k < x; ++k) {
            const size_t i = total - x + k;
            // t reaches 1 at the last sample, which then equals the one just before loop_start, so
            // the jump back continues the wave as it first ran.
            const double t = double(k + 1) / double(x);
            acc[i] = orig[i] * (1 - t) + orig[i - loop_len] * t;
        }
    } else {
        // One-shot sounds end on the zero line.
        const size_t x = std::min<size_t>(total, size_t(rate * 0.004));
        // Fades the last 4 ms, 32 samples at a rate of 8000, down to exactly 0 at the final
        // sample.
        for (size_t k = 0; k < x; ++k) acc[total - 1 - k] *= double(k) / double(x);
    }
    // The tiny start value avoids a division by zero for a silent recipe, which comes out as all
    // 128.
    double peak = 1e-9;
    for (double v : acc) peak = std::max(peak, std::fabs(v));
    // The loudest sample lands 127 * gain from the zero line, so full gain spans 1..255. This
    // undoes the overall level of the layers; their amp values matter relative to one another and
    // to the drive.
    const double scale = 127.0 * r.gain / peak;
    out.data.resize(total);
    for (size_t i = 0; i < total; ++i)
        out.data[i] = uint8_t(std::clamp(std::lround(128 + acc[i] * scale), 0L, 255L));
    out.base_rate = uint16_t(rate);
    out.volume = uint8_t(r.volume);
    // Both ends are 0 for a one-shot sound, which the header reads as no loop.
    out.loop_start = loop_len ? uint32_t(loop_start) : 0;
    out.loop_end = loop_len ? uint32_t(total) : 0;
    return true;
}

namespace {
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
}  // namespace

void tkm_put_begin(std::vector<uint8_t>& m) {
    m.insert(m.end(), {'T', 'K', 'M', 0});
}
void tkm_put_tempo(std::vector<uint8_t>& m, uint8_t tempo) {
    m.insert(m.end(), {'B', tempo});
}
void tkm_put_speed(std::vector<uint8_t>& m, uint8_t speed) {
    m.insert(m.end(), {'S', speed});
}

// After the two tag bytes the fields add up to 36 bytes, and the zero runs hold the places of
// those not set here. The sample's size is written even when the sample is left out.
void tkm_put_instrument(std::vector<uint8_t>& m, uint8_t slot, const tkm_inst& in,
                        bool with_sample) {
    m.insert(m.end(), {uint8_t(with_sample ? 'I' : 'F'), slot});
    put32(m, uint32_t(in.data.size()));
    put32(m, in.loop_start);
    put32(m, in.loop_end);
    put32(m, 0);
    put16(m, in.base_rate);
    m.insert(m.end(), 14, 0);
    m.push_back(in.volume);
    m.insert(m.end(), 3, 0);
    if (with_sample) m.insert(m.end(), in.data.begin(), in.data.end());
}

// The count is one byte, so the caller must keep the list to 255 entries; song_compile stops at
// 64.
void tkm_put_order(std::vector<uint8_t>& m, const std::vector<uint8_t>& order) {
    m.insert(m.end(), {'O', uint8_t(order.size())});
    m.insert(m.end(), order.begin(), order.end());
}

// The size is cut to 16 bits without a check here, so a caller must refuse larger patterns first.
void tkm_put_pattern(std::vector<uint8_t>& m, uint8_t number, const std::vector<uint8_t>& packed) {
    m.insert(m.end(), {'P', number});
    put16(m, uint32_t(packed.size()));
    m.insert(m.end(), packed.begin(), packed.end());
}

void tkm_put_end(std::vector<uint8_t>& m) {
    m.insert(m.end(), {0, 0});
}

// The first byte holds the channel and three flags for what follows, so the channel must stay
// below 32. Channel 2 with C-4, instrument byte 6 and volume 32 packs to 0x62 0x40 0x06 0x20.
void tkm_pack_event(std::vector<uint8_t>& row, const tkm_event& e) {
    // A note or an instrument alone still writes both bytes, with 0 for the absent one. Volume 0
    // and command 0 count as present, since -1 marks none.
    const bool ni = e.note || e.inst, vol = e.volume >= 0, cmd = e.command >= 0;
    // Writing a bare channel byte for an empty event would put a 0 on channel 0 and end the row
    // early.
    if (!ni && !vol && !cmd) return;
    row.push_back(uint8_t(e.channel | (ni ? 0x20 : 0) | (vol ? 0x40 : 0) | (cmd ? 0x80 : 0)));
    if (ni) row.insert(row.end(), {e.note, e.inst});
    if (vol) row.push_back(uint8_t(e.volume));
    if (cmd) row.insert(row.end(), {uint8_t(e.command), e.info});
}
