#pragma once
// The waits of the hasty kovalt program (tests/programs/hasty_kovalt.cpp): "uciok" and
// "readyok" get seconds instead of minutes, so that tests of those bounds stay short;
// every other wait is the program's own. Waits that must succeed still have seconds, so
// that a busy machine cannot end them.
//
// And of the patient one (tests/programs/patient_kovalt.cpp), for the tests that drive
// our own engine through the runner: "uciok" and "readyok" get at least the tests'
// engineStart, since a sanitizer build of the engine can take minutes to start on a
// loaded machine; the runner's flow and every other wait are the program's own.
#include <algorithm>
#include <chrono>

#include "client/engine.hpp"
#include "slowdown.hpp"

namespace kovalt::testing {

inline Engine::Patience hastyPatience() {
    Engine::Patience patience;
    patience.ready = std::chrono::milliseconds(2000);
    patience.readyPerHashGB = std::chrono::milliseconds(2000);
    return patience;
}

inline Engine::Patience patientPatience() {
    Engine::Patience patience;
    patience.ready = std::max(patience.ready, std::chrono::duration_cast<std::chrono::milliseconds>(engineStart));
    return patience;
}

}  // namespace kovalt::testing
