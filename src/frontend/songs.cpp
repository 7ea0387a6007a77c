// Song titles and credits of the TEST MUSIC page. All of the music is the project's
// own; the rave track is a remix of the theme.
#include "frontend/songs.h"

const song_info song_table[SONG_COUNT] = {
    {"ACID RUDO", "TQ_ACID", "by the tqworm developers"},
    {"ELECTRONIC GARDEN", "TQ_WALTZ", "by the tqworm developers"},
    {"INTERCEPTOR", "TQ_TECH", "by the tqworm developers"},
    {"TORQUAL BLUES", "TQ_BLUES", "by the tqworm developers"},
    {"TQ THEME", "TQ_THEME", "tune and remix: the tqworm developers"},
    {"MOBILUM TORQUALUS", "TQ_MOBIL", "by tqworm developers, for all who crawl"},
    {"TORQUAL RAVE", "TQ_RAVE", "theme and remix: the tqworm developers"},
    {"RAIN RUDO", "TQ_RAIN", "by the tqworm developers"},
    {"NETWORM PROCESSING", "TQ_SHOGO", "by the tqworm developers"},
    {"EVERYTHING ENDS", "TQ_END", "by the tqworm developers"},
};
