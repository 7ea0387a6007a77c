// The key redefinition of the keyboard setup page (the key names it shows: shell/keymap.h).
#pragma once

// The twelve steps of REDEFINE KEYS over the cube picture, then the final prompt.
void keys_redefine();
// A close request during it: the key map as it was before.
void keys_redefine_cancel();
