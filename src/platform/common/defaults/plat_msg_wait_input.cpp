// Default of an optional call of platform.h: a wait for input alone returns at the next tick
// as plat_msg_wait does (the caller loops until a message is pending).
#include "platform/platform.h"

void plat_msg_wait_input() {
    plat_msg_wait();
}
