// The key redefinition of the keyboard setup page (the key names it shows: shell/keymap.h).
#pragma once

// The twelve steps of REDEFINE KEYS over the cube picture, then the final prompt.
void keys_redefine();
