#pragma once
// The waits of the hasty kovalt program (tests/programs/hasty_kovalt.cpp): "uciok" and
// "readyok" get seconds instead of minutes, so that tests of those bounds stay short;
// every other wait is the program's own. Waits that must succeed still have seconds, so
// that a busy machine cannot end them.
#include <chrono>

#include "client/engine.hpp"

namespace kovalt::testing {

inline Engine::Patience hastyPatience() {
    Engine::Patience patience;
    patience.ready = std::chrono::milliseconds(2000);
    patience.readyPerHashGB = std::chrono::milliseconds(2000);
    return patience;
}

}  // namespace kovalt::testing
