/*
 * Turns move words into coordinate text and back, where a move is from + 64 × to + 4096 ×
 * promotion, and keeps the quiet-move history counters. toPan reads the promotion from bits 12-14;
 * fromPan gives 0 for text whose first four characters name no squares. Line prints its moves
 * through toPan.
 */
#include "board/move.hpp"

#include "board/text.hpp"

namespace kovalt {

namespace {

constexpr std::string_view panPromotion = ".pnbrqk?";

// A lower-case file letter and a rank digit; -1 when the two characters name no square.
int readSquare(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
    return (file - 'a') + 8 * (rank - '1');
}

}  // namespace

void History::clear() {
    for (int p = 1; p < 13; ++p)
        for (int s = 0; s < 64; ++s) good[p][s] = bad[p][s] = 0;
}

void History::rescale(int32_t d) {
    if (d < 1) d = 1;  // a divisor below one would make no sense (or trap)
    const auto div = static_cast<unsigned>(d);
    for (int p = 1; p < 13; ++p)
        for (int s = 0; s < 64; ++s) {
            // Every counter shrinks by the same divisor, e.g. d = 4 takes 300 to 75, so
            // good-to-bad ratios roughly hold.
            good[p][s] = static_cast<uint16_t>(good[p][s] / div);
            bad[p][s] = static_cast<uint16_t>(bad[p][s] / div);
        }
}

std::string toPan(Move move) {
    if (move == 0) return "0000";
    std::string text;
    text.reserve(5);
    appendSquare(text, moveFrom(move));
    appendSquare(text, moveTo(move));
    if (const unsigned p = (move >> 12) & 7u; p != 0) text += panPromotion[p];
    return text;
}

Move fromPan(std::string_view text) {
    if (text.size() < 4) return 0;
    const int from = readSquare(text[0], text[1]);
    const int to = readSquare(text[2], text[3]);
    if (from < 0 || to < 0) return 0;
    const int promotion = text.size() > 4 ? pieceIndex(text[4]) : 0;
    // For example, e2e4 gives from 12 and to 28, so 12 + 1792 = 1804.
    return static_cast<Move>(from + 64 * to + 4096 * promotion);
}

Move fromPanWord(std::string_view word) {
    if (word.size() != 4 && word.size() != 5) return 0;
    if (word.size() == 5 && pieceIndex(word[4]) == 0) return 0;
    return fromPan(word);
}

std::string Line::toString() const {
    std::string text;
    // n is clamped to 0..capacity, so a bad count never reads past the array.
    const int count = n < 0 ? 0 : (n > capacity ? capacity : n);
    text.reserve(static_cast<size_t>(count) * 6);
    for (int i = 0; i < count; ++i) {
        text += toPan(move[i]);
        text += ' ';
    }
    return text;
}

}  // namespace kovalt
