#pragma once
// What the tests that drive the real engine process share: where it is, how they read
// its answers and how they end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runner_helpers.hpp"
#include "session.hpp"

namespace kovalt::testing {

// The engine under test; a Session started from it waits for it to be ready.
inline UciEngine ondrel() { return {binaryDir() + "/ondrel"}; }

inline bool startsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// How many of the lines begin with the prefix ("bestmove", "readyok", ...).
inline size_t countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); }));
}

// The move of a "bestmove" line.
inline std::string bestOf(const std::string& line) {
    std::istringstream in(line);
    std::string keyword, move;
    in >> keyword >> move;
    return move;
}

// On an idle machine "stop" is answered within a few milliseconds, and the engine is
// gone some 20 to 50 ms after "quit" or the end of its input; the bound (times
// slowdown) leaves room for a loaded machine while telling an engine that heard the
// line from one that waits for its search.
constexpr std::chrono::milliseconds promptly{2000};

// Sends "quit"; the engine must end within the time, and end well.
inline void quit(Session& engine, Millis within = slowdown * Millis(20000)) {
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(within), std::optional<int>(0));
}

}  // namespace kovalt::testing
