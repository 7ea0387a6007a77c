// The credits page: an ordinary menu page whose lines can be highlighted, each showing
// its credit as the help line, but not chosen.
#include "frontend/pages.h"
#include "shell/cp1251.h"

const menu_item credits_page[] = {
    {140, 124, ITEM_TITLE, "TORQUAL RUDO CREDITS", nullptr},
    {140, 184, ITEM_INFO, "DESIGN AND PROGRAMMING", "the tqworm developers"},
    {140, 214, ITEM_INFO, "SOUNDTRACKS", "the tqworm developers"},
    {140, 244, ITEM_INFO, "TKM ENGINE", "tqworm's own module player"},
    {140, 274, ITEM_INFO, "SPECIAL THANKS", "PLW supporters"},
    {140, 334, ITEM_BACK_TO_MAIN, "BACK", u8"возврат"_cp1251},
    {0, 0, 0, nullptr, nullptr},
};
