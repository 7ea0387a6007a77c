// Submission checks (srv_check.h), on the game's own record reader.
#include "srv_check.h"

#include <cstdio>

#include "platform/plat_cp1251.h"
#include "shell/records/replay.h"

namespace {

constexpr size_t MAX_BYTES = 64 * 1024;

// The hall-of-fame name as UTF-8, or false when a byte is not a printable character.
bool name_text(const char* s, size_t max, std::string& out) {
    out.clear();
    size_t n = 0;
    while (n < max && s[n]) n++;
    if (n == 0 || n == max) return false;
    bool seen = false;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = uint8_t(s[i]);
        uint32_t cp = b < 0x80 ? b : plat_cp1251_high[b - 0x80];
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return false;
        if (cp != 0x20 && cp != 0xA0) seen = true;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | cp >> 6);
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | cp >> 12);
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return seen;
}

std::string hex16(uint64_t v) {
    char t[17];
    std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(v));
    return t;
}

}  // namespace

bool srv_check(const std::string& record, const std::string& script, const srv_levels& known,
               srv_submission& out, std::string& why) {
    if (record.empty()) {
        why = "no game record sent";
        return false;
    }
    if (record.size() > MAX_BYTES) {
        why = "the game record is larger than 64 KB";
        return false;
    }
    if (script.size() > MAX_BYTES) {
        why = "the level script is larger than 64 KB";
        return false;
    }
    rp_record r;
    std::string parse_why;
    if (!rp_parse(reinterpret_cast<const uint8_t*>(record.data()), record.size(), r, parse_why)) {
        why = "not a game record: " + parse_why;
        return false;
    }
    const rp_header& h = r.head;
    if (h.build > 1 || !known.builds[h.build]) {
        why = std::string("recorded by a build this server does not play (") +
              (h.build == 1 ? "V1.10" : h.build == 0 ? "V1.11" : "unknown") + ")";
        return false;
    }
    if (h.levels_kind == RP_LEVELS_ARCHIVE) {
        if (!script.empty()) {
            why = "a level script was sent with a game on the built-in levels";
            return false;
        }
        if (h.levels_digest != known.archive_digest) {
            why = "made on level data this server does not have";
            return false;
        }
    } else {
        if (script.empty()) {
            why = "made on a level script: send the script with it";
            return false;
        }
        uint64_t d = rp_digest(reinterpret_cast<const uint8_t*>(script.data()), script.size());
        if (d != h.levels_digest) {
            why = "the level script sent is not the one the game was made on";
            return false;
        }
    }
    std::string name;
    if (!name_text(r.tail.entry_name, RP_NAME_SIZE, name)) {
        why = r.tail.entry_name[0] ? "the name is not printable"
                                   : "the record carries no hall-of-fame name";
        return false;
    }
    if (r.tail.end == RP_END_NONE) {
        why = "the game has no end";
        return false;
    }
    srv_entry& e = out.entry;
    e.build = h.build ? "V1.10" : "V1.11";
    e.levels = hex16(h.levels_digest);
    e.name = name;
    e.score = r.tail.score;
    e.level = r.tail.level;
    e.steps = r.tail.steps;
    out.record = record;
    out.script = script;
    // The same game is the same bytes: the record's digest, and the script's.
    out.digest = hex16(rp_digest(reinterpret_cast<const uint8_t*>(record.data()), record.size())) +
                 hex16(rp_digest(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
    return true;
}
