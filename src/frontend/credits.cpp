// The credits page: an ordinary menu page whose lines can be highlighted, each showing
// its credit as the help line, but not chosen.
#include "frontend/pages.h"

const menu_item credits_page[] = {
    {140, 124, 0, "TORQUAL RUDO CREDITS", nullptr},
    {140, 184, 128, "DESIGN AND PROGRAMMING", "the tqworm developers"},
    {140, 214, 128, "SOUNDTRACKS", "the tqworm developers"},
    {140, 244, 128, "TKM ENGINE", "tqworm's own module player"},
    {140, 274, 128, "SPECIAL THANKS", "PLW supporters"},
    {140, 334, 8, "BACK", "\xE2\xEE\xE7\xE2\xF0\xE0\xF2"},
    {0, 0, 0, nullptr, nullptr},
};
