// The module loader: walks a module's chunks inside its archive entry and records where
// the patterns and samples lie; nothing is copied but the instrument headers and the order
// list. Every read stays inside the entry's bytes.
#include <cstring>

#include "sound/sound.h"

const uint8_t* pattern_slot[TKM_SLOTS];
const uint8_t* pattern_end[TKM_SLOTS];
uint8_t order_list[TKM_SLOTS];
static instrument instrument_store[TKM_INSTRUMENTS];  // what instruments points to
instrument* instruments = instrument_store;

void tkm_alloc() {
    instruments = instrument_store;
    std::memset(instrument_store, 0, sizeof instrument_store);
    std::memset(freq_factor, 0, sizeof freq_factor);
    for (int i = 0; i < TKM_SLOTS; i++) pattern_slot[i] = pattern_end[i] = nullptr;
    std::memset(order_list, 255, sizeof order_list);
}

namespace {

// A cursor over the module's bytes: every take checks what is left.
struct rd_cursor {
    const uint8_t* p;
    uint32_t left;
    bool has(uint32_t n) const { return n <= left; }
    void skip(uint32_t n) {
        p += n;
        left -= n;
    }
    uint32_t u16() {
        uint32_t v = p[0] | p[1] << 8;
        skip(2);
        return v;
    }
};

uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t HEADER_BYTES = 36;

// The header fields of an "I" or "F" chunk; the sample's place is the caller's.
void header_read(instrument& ins, const uint8_t* h) {
    ins.length = le32(h);
    ins.loop_start = le32(h + 4);
    ins.loop_end = le32(h + 8);
    ins.base_rate = uint16_t(h[16] | h[17] << 8);
    ins.volume = h[32];
}

uint16_t load_chunks(rd_cursor& r) {
    for (;;) {
        if (!r.has(2)) return 0;  // no end word inside the entry
        uint32_t word = r.u16();
        uint8_t tag = uint8_t(word), param = uint8_t(word >> 8);
        switch (tag) {
            case 0:
                if (param == 0) return 1;
                break;
            case 'B':
                // A tempo below 3 would make a tick last forever; such a chunk is ignored.
                if (param >= 3) tkm_tempo = param;
                break;
            case 'S':
                tkm_speed = param;
                break;
            case 'I':
            case 'F': {
                if (param >= TKM_INSTRUMENTS || !r.has(HEADER_BYTES)) return 0;
                instrument& ins = instruments[param];
                instrument next = ins;
                header_read(next, r.p);
                r.skip(HEADER_BYTES);
                if (tag == 'I') {
                    if (!r.has(next.length)) return 0;  // sample beyond the entry's end
                    next.data = r.p;
                    next.avail = next.length;
                    r.skip(next.length);
                }
                ins = next;
                break;
            }
            case 'O':
                if (param > TKM_SLOTS || !r.has(param)) return 0;
                std::memcpy(order_list, r.p, param);
                r.skip(param);
                break;
            case 'P': {
                if (param >= TKM_SLOTS || !r.has(2)) return 0;
                uint32_t len = r.u16();
                if (!r.has(len)) return 0;
                pattern_slot[param] = r.p;
                pattern_end[param] = r.p + len;
                r.skip(len);
                break;
            }
            default:
                return 0;
        }
    }
}

}  // namespace

uint16_t tkm_load(const uint8_t* data, uint32_t size) {
    ds_lock();
    for (int i = 0; i < TKM_SLOTS; i++) pattern_slot[i] = pattern_end[i] = nullptr;
    std::memset(order_list, 255, sizeof order_list);
    uint16_t ok = 0;
    if (data && size >= 4 && std::memcmp(data, "TKM", 4) == 0) {
        // Nothing half-loaded is heard.
        uint8_t volume = music_volume.exchange(0);
        rd_cursor r{data + 4, size - 4};
        ok = load_chunks(r);
        music_volume.store(volume);
    }
    ds_unlock();
    return ok;
}
