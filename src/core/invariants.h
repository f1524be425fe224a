// What must hold of the game's state between any two events, whatever the
// player did: every tile in exactly one place, and every mode, stage and
// flag one of its own values. For the tests and the fuzzers.
#pragma once

#include <string>

#include "core/state.h"

namespace kel {

// Empty when the piece table is whole (slots: the tray's entries too); else
// what is wrong with it.
std::string TableBroken(const State& s, bool slots = true);
// The table (the tray's entries while a tile lies in the tray), then Mode (0, 1, 6, 7, 8 or 9), SelStage (0
// to 5) and the 0 / -1 flags Paused and BoardFresh.
std::string StateBroken(const State& s);

}  // namespace kel
