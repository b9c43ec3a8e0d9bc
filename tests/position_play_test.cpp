// Position queries checked against moves really made: repetitions, dup and mirror of a
// board with history, check counts and the own-king test against the position after
// the move.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board_helpers.hpp"
#include "board_positions.hpp"

namespace kovalt {
namespace {

using S = Square;

using testing::board;
using testing::legalMoves;

TEST(Repetition, KnightsOutAndBackTwice) {
    auto b = std::make_unique<Board>();
    const Move cycle[] = {toMove(S::g1, S::f3), toMove(S::g8, S::f6), toMove(S::f3, S::g1),
                          toMove(S::f6, S::g8)};
    for (const Move m : cycle) {
        EXPECT_EQ(b->isDraw(), Result::game);
        b->update(m);
    }
    EXPECT_EQ(b->isDraw(), Result::game);  // the start position stands for the second time
    for (const Move m : cycle) b->update(m);
    EXPECT_EQ(b->isDraw(), Result::repetition);  // third time
    EXPECT_EQ(b->ply, 8);
    b->restore(cycle[3]);
    EXPECT_EQ(b->isDraw(), Result::game);
}

TEST(Repetition, NotAcrossAPawnMoveOrCapture) {
    // The same piece placement before and after a pawn move is a different position,
    // and the window of the search ends at the last pawn move.
    auto b = board("4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1");
    const Move out[] = {toMove(S::a1, S::a2), toMove(S::e8, S::d8), toMove(S::a2, S::a1),
                        toMove(S::d8, S::e8)};
    for (const Move m : out) b->update(m);
    b->update(toMove(S::a1, S::a2));
    b->update(toMove(S::e7, S::e6));
    EXPECT_EQ(b->fifty(), 0);
    for (const Move m : {toMove(S::a2, S::a1), toMove(S::e8, S::d8), toMove(S::a1, S::a2),
                         toMove(S::d8, S::e8)})
        b->update(m);
    EXPECT_EQ(b->isDraw(), Result::game);
}

TEST(Dup, CopyOfABoardWithMovesTakesThemBack) {
    auto b = std::make_unique<Board>();
    const Move line[] = {toMove(S::e2, S::e4), toMove(S::d7, S::d5), toMove(S::e4, S::d5),
                         toMove(S::g8, S::f6)};
    for (const Move m : line) b->update(m);
    auto copy = b->dup();
    EXPECT_EQ(copy->toFen(), b->toFen());
    EXPECT_EQ(copy->ply, 4);
    for (int i = 3; i >= 0; --i) copy->restore(line[i]);
    EXPECT_EQ(copy->toFen(), std::string(Board::startFen));
    EXPECT_EQ(copy->key(), copy->computeKey());
    EXPECT_EQ(b->ply, 4);  // the source is untouched
    EXPECT_EQ(b->cpiece[S::d5], CPiece::whitePawn);
}

TEST(Mirror, AfterMovesTheCurrentKeysMatchAFreshReading) {
    auto b = std::make_unique<Board>();
    for (const Move m : {toMove(S::e2, S::e4), toMove(S::c7, S::c5), toMove(S::e4, S::e5),
                         toMove(S::d7, S::d5)})
        b->update(m);
    EXPECT_EQ(b->stack[b->ply].enpassant, S::d6);
    b->mirror();
    auto fresh = board(b->toFen());
    EXPECT_EQ(b->toFen(), "rnbqkbnr/pppp1ppp/8/8/2PPp3/8/PP2PPPP/RNBQKBNR b KQkq d3 0 3");
    EXPECT_EQ(b->key(), fresh->key());
    EXPECT_EQ(b->pawnKey(), fresh->pawnKey());
    // The mirrored board plays on: black takes en passant.
    b->update(toMove(S::e4, S::d3));
    EXPECT_EQ(b->key(), b->computeKey());
    EXPECT_EQ(b->cpiece[S::d3], CPiece::blackPawn);
    EXPECT_EQ(b->cpiece[S::d4], CPiece::none);
}

TEST(FiftyMoves, SaturatedCounterStaysADraw) {
    auto b = board("4k3/8/8/8/8/8/8/R3K3 w - - 200 90");
    b->update(toMove(S::a1, S::a2));
    EXPECT_EQ(b->fifty(), Board::maxFifty);
    EXPECT_EQ(b->isDraw(), Result::fifty);
    auto c = board("4k3/8/8/8/8/8/8/R3K3 w - - 99 90");
    EXPECT_EQ(c->isDraw(), Result::game);
    c->update(toMove(S::a1, S::a2));
    EXPECT_EQ(c->isDraw(), Result::fifty);
}

// Walks every legal line to a small depth and compares, for each move, the check count
// given before the move with the checkers found after it, and the pins and checkers
// kept in the record with a fresh computation.
void walk(Board& b, int depth, int& moves) {
    Moves list;
    legalMoves(b, list);
    for (uint64_t i = 0; i < list.end; ++i) {
        const Move m = list.item[i].move;
        ASSERT_FALSE(b.checkOwnKing(m)) << b.toFen() << " " << toPan(m);
        const int checks = b.giveCheck(m);
        const bool enpassant = b.isEnpassant(m);
        const bool capture = b.cpiece[moveTo(m)] != CPiece::none;
        const bool tactical = b.isTactical(m);
        const std::string before = b.toFen();
        b.update(m);
        ++moves;
        ASSERT_EQ(checks, std::popcount(b.stack[b.ply].checkers)) << before << " " << toPan(m);
        if (enpassant) {
            ASSERT_EQ(b.stack[b.ply].victim, Piece::none);
            ASSERT_EQ(b.cpiece[moveTo(m) ^ 8], CPiece::none) << before << " " << toPan(m);
        }
        if (capture || enpassant) {
            ASSERT_TRUE(tactical) << before << " " << toPan(m);
        }
        Bitboard checkers = 0, pins = 0;
        b.setPinsCheckers(checkers, pins);
        ASSERT_EQ(checkers, b.stack[b.ply].checkers);
        ASSERT_EQ(pins, b.stack[b.ply].pins);
        ASSERT_EQ(pins, b.pins(b.player));
        if (depth > 1) walk(b, depth - 1, moves);
        b.restore(m);
    }
}

TEST(GiveCheck, AgreesWithTheCheckersAfterEveryMove) {
    int moves = 0;
    for (const std::string_view fen : testing::variedPositions) {
        auto b = board(fen);
        walk(*b, 3, moves);
        b->mirror();
        walk(*b, 2, moves);
    }
    EXPECT_GT(moves, 100000);
}

// Castling and en passant checks, made for real.
TEST(GiveCheck, CastlingAndEnpassantMadeOnTheBoard) {
    const struct {
        const char* fen;
        Move move;
        int checks;
    } cases[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", toMove(S::e1, S::g1), 1},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", toMove(S::e1, S::c1), 1},
        {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", toMove(S::e1, S::g1), 0},
        {"r3k3/8/8/8/8/8/8/3K4 b q - 0 1", toMove(S::e8, S::c8), 1},
        {"8/5k2/8/3pP3/8/1B6/8/4K3 w - d6 0 1", toMove(S::e5, S::d6), 1},
        {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", toMove(S::e5, S::d6), 1},
        {"8/8/8/8/3pP3/8/5K2/k7 b - e3 0 1", toMove(S::d4, S::e3), 1},
    };
    for (const auto& c : cases) {
        auto b = board(c.fen);
        EXPECT_TRUE(b->isLegal(c.move)) << c.fen;
        EXPECT_EQ(b->giveCheck(c.move), c.checks) << c.fen;
        b->update(c.move);
        EXPECT_EQ(std::popcount(b->stack[b->ply].checkers), c.checks) << c.fen;
        EXPECT_EQ(b->inCheck(), c.checks > 0);
    }
}

}  // namespace
}  // namespace kovalt
