#pragma once
// The runner's main flow: tests a UCI engine with the positions of an EPD file.

#include "client/engine.hpp"

namespace kovalt {

// Runs the whole program on its command line; writes to standard output and error and
// returns the exit status (0, or 1 after an error that ended the run). The program
// waits for its engine with the patience given; tests give less.
int kovaltMain(int argc, char** argv, const Engine::Patience& patience = {});

}  // namespace kovalt
