#pragma once
// Games as PGN text, and PGN text read back into moves on a board.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "match/record.hpp"

namespace kovalt::match {

// The game's tag section, a blank line, the SAN move text wrapped at 80 columns with a
// "{score/depth seconds}" comment after each move that has a note, the reason of the
// end in a comment and the result, then a blank line.
std::string toPgn(const GameRecord& game, std::string_view event, std::string_view date);

// A game read from PGN: its tags, start position, moves and result text.
struct PgnGame {
    std::map<std::string, std::string> tags;
    std::string fen;                  // the FEN tag, or the start position
    std::vector<Move> moves;          // legal moves from fen, in order
    std::vector<std::string> comments;  // the comment after each move ("" for none)
    std::string result = "*";         // the termination marker, "*" when missing
    std::string error;                // empty when every move read back as legal
};

// Reads every game of the text. A move that does not read as a legal move stops that
// game's moves and sets its error; the reader goes on with the next game.
std::vector<PgnGame> readPgn(std::string_view text);

}  // namespace kovalt::match
