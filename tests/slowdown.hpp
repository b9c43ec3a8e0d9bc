#pragma once
// Sanitizer builds run many times slower, and their exit checks (the leak scan over the
// whole heap) take time of their own: test bounds on how soon something happens are
// scaled by this.
#include <chrono>

namespace kovalt::testing {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int slowdown = 10;
#else
constexpr int slowdown = 1;
#endif

// How long an engine process may take from its launch until it is ready ("uciok",
// "readyok"). An idle machine starts ondrel in milliseconds and a ThreadSanitizer build
// in about a second, most of it the page faults of the sanitizer's shadow of the table
// the engine clears at start; those grow slow on a loaded machine: beside 32 busy
// processes on eight cores, 16 such engines starting at once took 140 to 155 s each.
// Tests wait this long for a start and then bound the running engine's answers on
// their own, so that a slow start is never taken for a slow answer.
constexpr std::chrono::milliseconds engineStart = slowdown * std::chrono::milliseconds(30000);
}  // namespace kovalt::testing
