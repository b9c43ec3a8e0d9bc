// The per-ply record kept move by move: equal to the record set from scratch along
// random games with every kind of move, restored by taking moves back, and right in
// the cases where the bishop pair and the piece advantage change hands.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "board/selftest.hpp"
#include "board_positions.hpp"
#include "eval_helpers.hpp"

namespace kovalt {
namespace {

using testing::board;
using testing::evaluator;
using testing::sameRecord;

// The incremental record after a move equals the record set from the position reached,
// and so does the evaluation (full and lazy), along random games from varied positions.
TEST(EvalRecord, IncrementalEqualsFromScratchAlongRandomGames) {
    auto incremental = evaluator(), scratch = evaluator();
    testing::Random random(20261214);
    int seen[testing::kinds] = {};
    int plies = 0;
    for (int game = 0; plies < 4000; ++game) {
        const std::string_view fen = testing::variedPositions[game % std::size(testing::variedPositions)];
        auto b = board(fen);
        incremental->set(*b);
        for (int ply = 0; ply < Eval::maxPly - 1; ++ply, ++plies) {
            const Move m = testing::randomMove(*b, random);
            if (m == 0 || b->isDraw() != Result::game) break;
            ++seen[testing::kindOf(*b, m)];
            b->update(m);
            incremental->update(*b, m);
            scratch->set(*b);
            ASSERT_TRUE(sameRecord(incremental->current(), scratch->current()))
                << fen << " after " << ply + 1 << " moves: " << b->toFen();
            ASSERT_EQ((*incremental)(*b, -mateScore, mateScore), (*scratch)(*b, -mateScore, mateScore)) << b->toFen();
            ASSERT_EQ((*incremental)(*b, testing::farAlpha, testing::farBeta),
                      (*scratch)(*b, testing::farAlpha, testing::farBeta)) << b->toFen();
        }
    }
    for (int k = 0; k < testing::kinds; ++k) EXPECT_GT(seen[k], 0) << "move kind " << k << " never made";
}

// Going down a line and back up again restores every record; a different move from a
// taken-back position reuses the slot and is right again.
TEST(EvalRecord, TakingBackRestores) {
    auto e = evaluator(), scratch = evaluator();
    testing::Random random(7);
    for (const std::string_view fen : testing::variedPositions) {
        auto b = board(fen);
        e->set(*b);
        std::vector<Move> line;
        std::vector<Eval::Stack> records{e->current()};
        std::vector<int> scores{(*e)(*b, -mateScore, mateScore)};
        for (int i = 0; i < 40; ++i) {
            const Move m = testing::randomMove(*b, random);
            if (m == 0) break;
            b->update(m);
            e->update(*b, m);
            line.push_back(m);
            records.push_back(e->current());
            scores.push_back((*e)(*b, -mateScore, mateScore));
        }
        while (!line.empty()) {
            b->restore(line.back());
            --e->ply;
            line.pop_back();
            records.pop_back();
            scores.pop_back();
            ASSERT_EQ(e->ply, int(line.size()));
            ASSERT_TRUE(sameRecord(e->current(), records.back())) << fen << " back to ply " << line.size();
            ASSERT_EQ((*e)(*b, -mateScore, mateScore), scores.back()) << fen;
            // Another move from here, then back again.
            if (const Move other = testing::randomMove(*b, random); other != 0) {
                b->update(other);
                e->update(*b, other);
                scratch->set(*b);
                ASSERT_TRUE(sameRecord(e->current(), scratch->current())) << fen;
                b->restore(other);
                --e->ply;
            }
        }
    }
}

// Self-test positions: the record set from each one equals the one reached by playing
// every legal move and taking it back (one level, all moves).
TEST(EvalRecord, EveryMoveOfTheSelfTestPositions) {
    auto e = evaluator(), scratch = evaluator();
    for (const TestBoard& t : testBoards()) {
        auto b = board(t.fen);
        e->set(*b);
        for (const Move m : testing::legalMoves(*b)) {
            b->update(m);
            e->update(*b, m);
            scratch->set(*b);
            ASSERT_TRUE(sameRecord(e->current(), scratch->current())) << t.fen << " " << m;
            b->restore(m);
            --e->ply;
        }
    }
}

struct Change {
    const char* fen;
    const char* move;  // coordinate text
    Color side;        // whose score is looked at
    int pairs;         // bishopPair gained (+1), lost (-1) or unchanged (0) by that side
};

// What a side's score holds beyond its men's material and squares and the piece advantage:
// the bishop pair or nothing.
Value pairShare(const Eval& e, const Board& b, Color side) {
    const Eval::Stack& r = e.current();
    Value rest = r.score[side];
    const int m = side == Color::white ? 0 : 56;
    for (Bitboard men = b.color[side]; men;) {
        const Square s = popSquare(men);
        const Piece p = toPiece(b[s]);
        rest -= e.material[p] + e.positional[p][s ^ m];
    }
    if (r.pieces[side] > r.pieces[opponent(side)]) rest -= e.pieceAdvantage;
    return rest;
}

// Plays one move and checks the side's bishop-pair share before and after it.
void expectPairChange(const Change& c) {
    auto e = evaluator();
    auto b = board(c.fen);
    e->set(*b);
    const Value before = pairShare(*e, *b, c.side);
    const std::string_view text = c.move;
    const Square from = toSquare(text[0] - 'a', text[1] - '1'), to = toSquare(text[2] - 'a', text[3] - '1');
    Piece promotion = Piece::none;
    if (text.size() > 4) promotion = Piece(std::string_view(".pnbrqk").find(text[4]));
    const Move move = toMove(from, to, promotion);
    ASSERT_TRUE(b->isLegal(move)) << c.fen << " " << c.move;
    b->update(move);
    e->update(*b, move);
    EXPECT_EQ(pairShare(*e, *b, c.side) - before, e->bishopPair * c.pairs) << c.fen << " " << c.move;
    auto scratch = evaluator();
    scratch->set(*b);
    EXPECT_TRUE(sameRecord(e->current(), scratch->current())) << c.fen << " " << c.move;
}

TEST(EvalRecord, BishopPairChanges) {
    const Change cases[] = {
        // Capturing one of two bishops takes the pair away.
        {"4k3/8/8/8/2b1b3/3R4/8/4K3 w - - 0 1", "d3e3", Color::black, 0},
        {"4k3/8/8/8/2b1b3/8/8/3RK3 w - - 0 1", "d1d4", Color::black, 0},
        {"4k3/8/8/8/2b1b3/3P4/8/4K3 w - - 0 1", "d3c4", Color::black, -1},
        // Of three bishops one may go without losing the pair.
        {"4k3/8/8/5b2/2b1b3/3P4/8/4K3 w - - 0 1", "d3c4", Color::black, 0},
        // Promoting to a second bishop makes a pair, to a third one nothing new.
        {"8/1P2k3/8/8/8/8/8/2B1K3 w - - 0 1", "b7b8b", Color::white, 1},
        {"8/1P2k3/8/8/8/8/8/2BBK3 w - - 0 1", "b7b8b", Color::white, 0},
    };
    for (const Change& c : cases) expectPairChange(c);
}

// The piece advantage is held once, by the side with more pieces: a knight takes a
// knight and gains it, the recapture evens the counts and it is gone.
TEST(EvalRecord, PieceAdvantageChangesHands) {
    auto e = evaluator();
    auto b = board("4k3/8/3p4/4n3/8/5N2/8/4K3 w - - 0 1");
    e->set(*b);
    const Value adv = e->pieceAdvantage;
    const Value whiteBefore = e->current().score[Color::white];
    const Move take = toMove(Square::f3, Square::e5), back = toMove(Square::d6, Square::e5);
    b->update(take);
    e->update(*b, take);
    const Eval::Stack& r1 = e->current();
    EXPECT_EQ(r1.pieces[Color::white], 2);
    EXPECT_EQ(r1.pieces[Color::black], 1);
    EXPECT_EQ(r1.score[Color::white] - whiteBefore,
              adv + e->positional[Piece::knight][Square::e5] - e->positional[Piece::knight][Square::f3]);
    b->update(back);
    e->update(*b, back);
    const Eval::Stack& r2 = e->current();
    EXPECT_EQ(r2.pieces[Color::white], r2.pieces[Color::black]);
    auto scratch = evaluator();
    scratch->set(*b);
    EXPECT_TRUE(sameRecord(r2, scratch->current()));
}

// Black's short castling moves the rook's value from the table's h1 entry to its f1 entry.
TEST(EvalRecord, BlackCastlingMovesTheRook) {
    auto e = evaluator();
    auto b = board("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1");
    e->set(*b);
    const Value before = e->current().score[Color::black];
    const Move m = toMove(Square::e8, Square::g8);
    b->update(m);
    e->update(*b, m);
    const Value* rook = e->positional[Piece::rook];
    const Value* king = e->positional[Piece::king];
    EXPECT_EQ(e->current().score[Color::black] - before,
              rook[Square::f1] - rook[Square::h1] + king[Square::g1] - king[Square::e1]);
    EXPECT_EQ(e->current().kingZone[Color::black], Board::mask[Square::g8].king);
}

// En passant keeps stage and pieces and removes one pawn.
TEST(EvalRecord, EnPassantRemovesOnePawn) {
    auto e = evaluator();
    auto b = board("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    e->set(*b);
    const Eval::Stack before = e->current();
    const Move m = toMove(Square::e5, Square::d6);
    b->update(m);
    e->update(*b, m);
    const Eval::Stack& r = e->current();
    EXPECT_EQ(r.stage, before.stage);
    EXPECT_EQ(r.pieces[0], before.pieces[0]);
    EXPECT_EQ(r.pieces[1], before.pieces[1]);
    EXPECT_EQ(r.pawnCount, before.pawnCount - 1);
    EXPECT_EQ(r.signature[Color::black], 0);
}

// The record array ends at the last ply: one more update is refused, not written past it.
TEST(EvalRecord, NoUpdateBeyondTheLastRecord) {
    auto e = evaluator();
    auto b = board("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    e->set(*b);
    const Move there = toMove(Square::a1, Square::a2), back = toMove(Square::a2, Square::a1);
    const Move kingThere = toMove(Square::e8, Square::d8), kingBack = toMove(Square::d8, Square::e8);
    const Move cycle[4] = {there, kingThere, back, kingBack};
    for (int i = 0; i < Eval::maxPly - 1; ++i) {
        b->update(cycle[i % 4]);
        e->update(*b, cycle[i % 4]);
    }
    EXPECT_EQ(e->ply, Eval::maxPly - 1);
    b->update(cycle[(Eval::maxPly - 1) % 4]);
    EXPECT_THROW(e->update(*b, cycle[(Eval::maxPly - 1) % 4]), std::length_error);
    EXPECT_EQ(e->ply, Eval::maxPly - 1);
}

}  // namespace
}  // namespace kovalt
