#pragma once
// White space and words: how the runner reads EPD operations and how the engine reads
// its command lines.
#include <string_view>
#include <vector>

namespace kovalt {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The first word of the text from `at` on, with `at` moved just past it; an empty
// word, with `at` at the end, when only blanks are left. Takes no memory, so that a
// running search can read its queued lines by it.
inline std::string_view nextWord(std::string_view s, size_t& at) {
    while (at < s.size() && isBlank(s[at])) ++at;
    const size_t start = at;
    while (at < s.size() && !isBlank(s[at])) ++at;
    return s.substr(start, at - start);
}

// The white-space-separated words of the text.
inline std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t at = 0;
    for (std::string_view w = nextWord(s, at); !w.empty(); w = nextWord(s, at)) out.push_back(w);
    return out;
}

}  // namespace kovalt
