#pragma once
// What the engine says when it refuses a position, written once for the engine and its
// tests: why the text is refused, then what the refusal leaves.
#include <cstddef>
#include <string>
#include <string_view>

namespace kovalt::refusal {

// Why. A FEN that does not read (the reader's reason).
inline std::string badFen(std::string_view why) { return "bad FEN (" + std::string(why) + ")"; }
// A position the search does not take.
inline std::string notTaken(std::string_view why) { return "position refused, " + std::string(why); }
// A word of the move list that is no legal move there, or no move at all; `number`
// counts from 1.
inline std::string notAMove(std::string_view word, size_t number) {
    return "position refused, " + std::string(word) + " is not a legal move (move " + std::to_string(number) +
           " of the list)";
}
// The first move of the list that the game has no room for.
inline std::string tooLong(std::string_view word, size_t number) {
    return "position refused, " + std::string(word) + " and the moves after it do not fit (move " +
           std::to_string(number) + " of the list): the game is too long to search";
}
// "moves" alone, while the engine has no position to play them on.
inline constexpr char nothingToPlayOn[] = "position refused, no position to play on: the last one was refused";

// What follows. A refused "position" leaves the engine without a position until one is
// accepted: the position before it was the client's game before this one.
inline std::string positionAnswer(std::string_view why) {
    return "info error " + std::string(why) + "; the engine has no position until one is accepted";
}
// "perft --fen" with a text it refuses leaves the engine's position alone.
inline std::string perftAnswer(std::string_view why) {
    return "perft: " + std::string(why) + "; the position stays as it was";
}
// "go" and "perft" while the engine has no position.
inline constexpr char noPositionToSearch[] = "info error no position to search: the last position was refused";
inline constexpr char noPositionToCount[] =
    "perft: no position to count: the last position was refused; give one with --fen";

}  // namespace kovalt::refusal
