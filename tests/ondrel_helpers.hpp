#pragma once
// What the tests that drive the real engine process share: where it is, and how they
// read its answers.
#include <algorithm>
#include <string>
#include <vector>

#include "runner_helpers.hpp"

namespace kovalt::testing {

inline std::string ondrel() { return binaryDir() + "/ondrel"; }

inline bool startsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// How many of the lines begin with the prefix ("bestmove", "readyok", ...).
inline size_t countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); }));
}

}  // namespace kovalt::testing
