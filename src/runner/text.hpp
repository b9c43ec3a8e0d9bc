#pragma once
// Small text helpers of the runner: white space, words and prefixes.
#include <string_view>
#include <vector>

#include "util/words.hpp"

namespace kovalt {

// The text without white space at both ends.
inline std::string_view strip(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Removes the prefix from the text when the text begins with it.
inline bool consume(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace kovalt
