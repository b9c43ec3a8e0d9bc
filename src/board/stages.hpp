#pragma once
// The two halves of the legal move generation that the move picker asks for one after
// the other (the side to move must not be in check). Together they append exactly the
// moves of Board::generateMoves: the tactical half the moves Board::isTactical accepts,
// the quiet half the others, each in the order Board::generateMoves gives them.
#include "board/board.hpp"
#include "board/move.hpp"

namespace kovalt {

// Captures (en passant included), promotions and pawn pushes onto the seventh rank.
inline void generateTactical(const Board& board, Moves& moves) {
    board.generateMoves<Generate::tactical>(moves);
}

// Castling, the other pawn pushes, and the non-capturing moves of the pieces.
inline void generateQuiet(const Board& board, Moves& moves) {
    board.generateMoves<Generate::quiet>(moves);
}

}  // namespace kovalt
