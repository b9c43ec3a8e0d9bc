#pragma once
// Character helpers shared by the readers and writers of position and move text.
#include <string>
#include <string_view>

#include "board/types.hpp"

namespace kovalt {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The position of a piece letter in ".pnbrqk", case ignored: the Piece it names, 0 for
// any other character.
inline int pieceIndex(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto i = std::string_view(".pnbrqk").find(c);
    return i == std::string_view::npos ? 0 : static_cast<int>(i);
}

// Appends the square's name ("e4"); s is a board square (0 to 63).
inline void appendSquare(std::string& text, Square s) {
    text += static_cast<char>('a' + file(s));
    text += static_cast<char>('1' + rank(s));
}

}  // namespace kovalt
