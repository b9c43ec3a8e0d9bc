#pragma once
// Small helpers shared by the board tests. Boards live on the heap: one holds 4096
// per-ply records.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"

namespace kovalt::testing {

inline std::unique_ptr<Board> board(std::string_view fen) {
    auto b = std::make_unique<Board>();
    b->set(fen);
    return b;
}

// A board that must read the text back: a typo in a test's FEN shows up at once.
inline std::unique_ptr<Board> readBoard(std::string_view fen) {
    auto b = board(fen);
    EXPECT_TRUE(b->toFen().starts_with(fen)) << fen << " read back as " << b->toFen();
    return b;
}

// The legal moves of the side to move, evasions when in check.
inline void legalMoves(const Board& b, Moves& moves) {
    moves.index = moves.end = 0;
    if (b.inCheck()) b.generateEvasions(moves);
    else b.generateMoves(moves);
}

inline std::vector<Move> legalMoves(const Board& b) {
    auto moves = std::make_unique<Moves>();
    legalMoves(b, *moves);
    std::vector<Move> list;
    for (uint64_t i = 0; i < moves->end; ++i) list.push_back(moves->item[i].move);
    return list;
}

}  // namespace kovalt::testing
