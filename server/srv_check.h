// What the server checks of a submission before it queues it for playback: that the bytes
// are a whole game record of a build it can play, on level data it has, under a printable
// name. Pure: the fuzz target feeds it any bytes.
#pragma once

#include <cstdint>
#include <string>

#include "srv_store.h"

// The level sets the server knows: the archive's own levels (their digest) and whether it
// takes records made on level scripts (sent with the script).
struct srv_levels {
    uint64_t archive_digest = 0;
    bool builds[2] = {true, false};  // [0] the current build, [1] the V1.10 build
};

// Checks a record (and the level script it was made on, or "") and fills what the entry
// claims. false with the reason for the client.
bool srv_check(const std::string& record, const std::string& script, const srv_levels& known,
               srv_submission& out, std::string& why);
