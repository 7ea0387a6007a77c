// The hall of fame: the ten best results kept in the settings file's first 400 bytes,
// the name entry for a new one, and the listing.
#pragma once

#include <cstdint>

#include "shell/settings.h"  // the layout of a record (HS_RECORD_SIZE and the others)

uint32_t hs_score(int record);
uint16_t hs_level(int record);

struct rp_record;
// The game records kept with the entries ("hall01.tqr" .. "hall10.tqr" beside "tq.cfg"):
// each kept record goes to the place of its entry (same name, level and score), one that
// fits no entry is removed; fresh, when given, is written for the entry at place.
// Start-up calls it with place -1 and no record; a new entry with its place. A file named
// with -replay is never touched; a record that fits no entry is removed only when it is the
// game of an entry this run saw in the table (settings_entry_seen), any other goes aside to
// unplaced-hallNN.tqr. false when fresh could not be saved.
bool hs_records_sync(int place, const rp_record* fresh);
// A close request during the name entry: the table as it was before it.
void hs_entry_cancel();
// Draws, at the foot of the screen, the save of this run that failed (nothing when none).
void hs_save_note();

// Enters score when it beats a stored result, with the name typed by the player; always
// leaves score at 0.
void hs_enter();
// hs_enter, then the table until a key is pressed.
void hs_show();
