// Entry of the page's program: the words after "?" in the page's address come as the
// command line (the page turns ?nosound into -nosound, a link after "#" into -open) and go
// to WinMain as one text. A test page may ask for the screen at ticks of a watched game's
// clock (Module.replayShots), as the headless program's --replay-shot gives them.
#include <emscripten.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/common/plat_common.h"
#include "platform/web/web_state.h"
#include "shell/records/replay.h"
#include "video/video.h"

// The palette indices of the screen go to Module.onReplayShot(tick, pixels, pitch).
static void web_replay_shot(uint32_t tick, void*) {
    EM_ASM(
        {
            if (Module.onReplayShot) Module.onReplayShot($0, $1, $2);
        },
        tick, v_target, v_pitch);
}

int main(int argc, char** argv) {
    web_share_start();
    int shots = EM_ASM_INT({ return (Module.replayShots || []).length; });
    for (int i = 0; i < shots; i++)
        rp_add_shot(uint32_t(EM_ASM_INT({ return Module.replayShots[$0] >>> 0; }, i)),
                    web_replay_shot, nullptr);
    std::string text = plat_cmdline_text(argc, argv);
    return WinMain(nullptr, nullptr, text.c_str(), 1);
}
