// The start state of a session (game/session.h).
#include "game/session.h"

#include <cstring>

#include "game/game.h"
#include "game/worm.h"
#include "shell/keyboard.h"
#include "shell/keymap.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/timer.h"

// Of the worm's state only the length and charge_timer are cleared here; head, tail, worm_dir and
// grow_pending keep their old values until worm_start sets them.
void game_session_reset() {
    std::memcpy(key_map, key_defaults, sizeof key_map);
    control_type = CONTROL_ABSOLUTE;
    step_delay = 7;
    scoring = 1;
    rnd_state = 1;
    last_scan = key_count = shift_down = 0;
    worm_length = 0;
    charge_timer = 0;
}
