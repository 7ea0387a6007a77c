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

// Enters score when it beats a stored result, with the name typed by the player; always
// leaves score at 0.
void hs_enter();
// hs_enter, then the table until a key is pressed.
void hs_show();
