// The hall of fame: the ten best results kept in the settings file's first 400 bytes,
// the name entry for a new one, and the listing.
#pragma once

#include <cstdint>

// One 40-byte record of hs_table (little-endian): name (32, zero-terminated), level (16
// bits at 32), two unused bytes, score (32 bits at 36).
constexpr int HS_RECORDS = 10;
constexpr int HS_RECORD_SIZE = 40;
constexpr int HS_NAME_SIZE = 32;
constexpr int HS_LEVEL_AT = 32;
constexpr int HS_SCORE_AT = 36;

uint32_t hs_score(int record);
uint16_t hs_level(int record);

struct rp_record;
// The game records kept with the entries ("hall01.tqr" .. "hall10.tqr" beside "tq.cfg"):
// each kept record goes to the place of its entry (same name, level and score), one that
// fits no entry is removed; fresh, when given, is written for the entry at place.
// Start-up calls it with place -1 and no record; a new entry with its place.
void hs_records_sync(int place, const rp_record* fresh);

// Enters score when it beats a stored result, with the name typed by the player; always
// leaves score at 0.
void hs_enter();
// hs_enter, then the table until a key is pressed.
void hs_show();
