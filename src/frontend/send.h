// Sending the hall of fame's games to a world hall of fame server: only when the player names
// one (-server URL, or its address in tqserver.txt beside the settings). A confirmed entry's
// record (with the level script it was played on) is first kept in the folder tosend/ beside
// the settings, then sent by a thread of its own; what could not be sent stays there and goes
// at the next start. The game never waits for the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/records/record.h"

// The level script in use as its bytes (null when the levels are the archive's): the top
// sets it (app/levels.cpp), so that a record made on a script goes with it.
extern const uint8_t* (*hs_script_hook)(size_t* n);

// An address the game sends to: http:// or https://, a host (a name, IPv4 or [IPv6]) and
// an optional port and path, printable, no user or password in it. url comes back with its
// scheme in small letters and no '/' at its end; false with why when it is none of that.
bool hs_send_url_check(std::string& url, std::string& why);

// At start-up: the server named (-server over tqserver.txt; "-server off" names none for the
// run), and the sender started on what is kept. Nothing when none is named or the backend
// cannot send (then it says so once).
void hs_send_start();
// A confirmed entry's record (its name written in): kept in tosend/ and handed to the sender.
void hs_send_entry(const rp_record& rec);
// What the hall of fame screen shows of this run's last entry sent: the line and its colour,
// "" when nothing was sent this run. The number changes each time the line does.
uint32_t hs_send_line(std::string& text, uint8_t* color);
// At the end of the program: a send under way gets a moment to finish; what is not sent
// stays kept for the next start.
void hs_send_stop();
