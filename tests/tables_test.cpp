// Start-up tables: keys, masks, rank attacks, the empty-board move table, sliding attacks.
#include <gtest/gtest.h>

#include <random>

#include "board/board.hpp"

namespace kovalt {
namespace {

using S = Square;

// The squares are ORed into an empty board, so an empty list gives 0 and a repeated square counts
// once.
Bitboard squares(std::initializer_list<Square> list) {
    Bitboard b = 0;
    for (const Square s : list) b |= bit(s);
    return b;
}

// Squares from `from` to `to` stepping by `step`, both included.
Bitboard run(Square from, Square to, int step) {
    Bitboard b = 0;
    // The loop stops only when `s` equals `to`, so `to` must be reachable from `from` in whole
    // steps of `step`.
    for (int s = from;; s += step) {
        b |= bit(s);
        if (s == to) break;
    }
    return b;
}

// The generator is seeded with 19937 and its first draw becomes the high 32 bits, so the key for a
// white pawn on a1 is (first << 32) | second.
TEST(Keys, FirstKeyHoldsTheFirstTwoOutputsOfTheTwister) {
    std::mt19937 random(19937);
    const Key upper = random();
    const Key lower = random();
    EXPECT_EQ(key::square[CPiece::whitePawn][S::a1], upper << 32 | lower);
}

TEST(Keys, EveryKeyIsDrawnInOrder) {
    std::mt19937 random(19937);
    const auto draw = [&] {
        for (;;) {
            const Key upper = random();
            const Key k = upper << 32 | random();
            // Any draw that comes out all ones is discarded and redrawn, so such a draw uses up
            // two outputs but fills no table entry.
            if (k != ~Key(0)) return k;
        }
    };
    // The order is fixed: pieces 1 to 12 square by square, castling 1 to 15, the third-rank en
    // passant squares, the sixth-rank ones, then white and black; moving any group shifts every
    // key after it.
    for (int cp = 1; cp < 13; ++cp)
        for (int s = 0; s < 64; ++s) ASSERT_EQ(key::square[cp][s], draw()) << cp << " " << s;
    for (int c = 1; c < 16; ++c) ASSERT_EQ(key::castling[c], draw());
    for (int s = S::a3; s <= S::h3; ++s) ASSERT_EQ(key::enpassant[s], draw());
    for (int s = S::a6; s <= S::h6; ++s) ASSERT_EQ(key::enpassant[s], draw());
    EXPECT_EQ(key::color[Color::white], draw());
    EXPECT_EQ(key::color[Color::black], draw());
    // `play` is the XOR of the two colour keys, so one XOR with it switches the side to move.
    EXPECT_EQ(key::play, key::color[Color::white] ^ key::color[Color::black]);
}

// The entries that are never drawn stay zero, so XORing them into a key changes nothing: no piece,
// castling state 0, en passant off the third and sixth ranks, and the `none` and `size` indices.
TEST(Keys, UndrawnEntriesAreZero) {
    for (int s = 0; s < 64; ++s) EXPECT_EQ(key::square[CPiece::none][s], 0u);
    EXPECT_EQ(key::castling[0], 0u);
    EXPECT_EQ(key::enpassant[S::none], 0u);
    EXPECT_EQ(key::enpassant[S::size], 0u);
    EXPECT_EQ(key::enpassant[S::e4], 0u);
    EXPECT_EQ(key::enpassant[S::h2], 0u);
    EXPECT_NE(key::enpassant[S::e3], 0u);
}

TEST(Masks, BetweenAndDirection) {
    const auto& m = Board::mask;
    // `between` leaves out both end squares and is the same from either end; from a1 to h8 it is
    // b2 to g7 in steps of 9.
    EXPECT_EQ(m[S::a1].between[S::h8], run(S::b2, S::g7, 9));
    EXPECT_EQ(m[S::h8].between[S::a1], run(S::b2, S::g7, 9));
    // Squares that share no line (a1 and b3), neighbours (e4 and e5) and a square with itself all
    // give an empty mask; the first and last also have direction 0.
    EXPECT_EQ(m[S::a1].between[S::b3], 0u);
    EXPECT_EQ(m[S::e4].between[S::e5], 0u);
    EXPECT_EQ(m[S::e4].between[S::e4], 0u);
    EXPECT_EQ(m[S::a1].between[S::h1], run(S::b1, S::g1, 1));
    EXPECT_EQ(m[S::h1].between[S::a8], run(S::g2, S::b7, 7));
    // The direction is the positive index step whichever end is asked; from h1 (7) to a8 (56) it
    // is 7.
    EXPECT_EQ(m[S::a1].direction[S::h8], 9);
    EXPECT_EQ(m[S::h1].direction[S::a8], 7);
    EXPECT_EQ(m[S::a1].direction[S::a8], 8);
    EXPECT_EQ(m[S::a1].direction[S::h1], 1);
    EXPECT_EQ(m[S::a1].direction[S::b3], 0);
    EXPECT_EQ(m[S::e4].direction[S::e4], 0);
}

TEST(Masks, Lines) {
    const auto& m = Board::mask;
    EXPECT_EQ(m[S::e4].bit, bit(S::e4));
    // The line masks leave out the square itself; the c1 diagonal ends at h6, where it meets the
    // board edge.
    EXPECT_EQ(m[S::e4].file, run(S::e1, S::e8, 8) & ~bit(S::e4));
    EXPECT_EQ(m[S::c1].diagonal, run(S::d2, S::h6, 9));
    EXPECT_EQ(m[S::c1].antidiagonal, bit(S::b2) | bit(S::a3));
    EXPECT_EQ(m[S::a1].antidiagonal, 0u);
}

TEST(Masks, PawnSpans) {
    const auto& m = Board::mask;
    // The en passant neighbours are only side squares on the same rank, and only on the fourth and
    // fifth ranks, so e3 gives 0.
    EXPECT_EQ(m[S::e4].enpassant, squares({S::d4, S::f4}));
    EXPECT_EQ(m[S::a5].enpassant, squares({S::b5}));
    EXPECT_EQ(m[S::e3].enpassant, 0u);
    // The file span stops short of the last rank; from e1 white sees e2 to e7, and from e3 black
    // sees only e2.
    EXPECT_EQ(m[S::e1].openFile[Color::white], run(S::e2, S::e7, 8));
    EXPECT_EQ(m[S::e3].openFile[Color::black], squares({S::e2}));
    EXPECT_EQ(m[S::e3].support[Color::white], squares({S::d2, S::f2}));
    // For h2 the mask holds g3 to g7 only, with no h-file squares and no eighth-rank square.
    EXPECT_EQ(m[S::h2].passedPawn[Color::white], run(S::g3, S::g7, 8));
    EXPECT_EQ(m[S::e1].isolatedPawn,
              squares({S::d1, S::f1}) | run(S::d2, S::d7, 8) | run(S::f2, S::f7, 8));
    EXPECT_EQ(m[S::e8].isolatedPawn, run(S::d2, S::d7, 8) | run(S::f2, S::f7, 8));
    EXPECT_EQ(m[S::a8].pawnAttack[Color::white], 0u);
    EXPECT_EQ(m[S::e8].push[Color::white], 0u);
    EXPECT_EQ(m[S::a2].pawnAttack[Color::black], squares({S::b1}));
    EXPECT_EQ(m[S::e2].push[Color::white], squares({S::e3}));
    EXPECT_EQ(m[S::e2].push[Color::black], squares({S::e1}));
    EXPECT_EQ(m[S::e1].push[Color::black], 0u);
    // At every square and for either colour, `support` equals the opposite colour's `passedPawn`.
    for (int s = 0; s < 64; ++s)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(m[s].support[c], m[s].passedPawn[c ^ 1]) << s;
}

TEST(Masks, StepsAndCastling) {
    const auto& m = Board::mask;
    EXPECT_EQ(m[S::a1].knight, squares({S::b3, S::c2}));
    EXPECT_EQ(std::popcount(m[S::e4].knight), 8);
    EXPECT_EQ(m[S::h8].king, squares({S::g8, S::g7, S::h7}));
    EXPECT_EQ(std::popcount(m[S::e4].king), 8);
    // Squares that are not king or corner homes keep all four bits (15); each home square clears
    // part of them, and e1 and g1 share only 12.
    EXPECT_EQ(m[S::e1].castling & m[S::g1].castling, 12);
    EXPECT_EQ(m[S::h8].castling, 11);
    EXPECT_EQ(m[S::a1].castling, 13);
    EXPECT_EQ(m[S::h1].castling, 14);
    EXPECT_EQ(m[S::a8].castling, 7);
    EXPECT_EQ(m[S::e8].castling, 3);
    EXPECT_EQ(m[S::d4].castling, 15);
}

TEST(Ranks, RankAttacks) {
    // The occupancy includes the slider itself; the first blocker is attacked and nothing past it,
    // so with b1 taken a1 reaches only b1.
    EXPECT_EQ(Board::rankAttack(S::a1, bit(S::b1) | bit(S::a1)), squares({S::b1}));
    EXPECT_EQ(Board::rankAttack(S::a1, bit(S::a1)), run(S::b1, S::h1, 1));
    EXPECT_EQ(Board::rankAttack(S::e8, bit(S::c8) | bit(S::h8)),
              squares({S::c8, S::d8, S::f8, S::g8, S::h8}));
    // The edge files block nothing beyond them, so they are not in the index.
    EXPECT_EQ(Board::ranks[0 * 8 + 3], 0xF7);
    EXPECT_EQ(Board::ranks[63 * 8 + 0], 0x02);
}

TEST(Slides, RookAndBishopLines) {
    // Each blocker (d2, d6, b4, g4) is attacked, and the squares beyond it are not.
    const Bitboard o = squares({S::d4, S::d2, S::d6, S::b4, S::g4});
    EXPECT_EQ(Board::rookAttack(S::d4, o),
              squares({S::d3, S::d2, S::d5, S::d6, S::c4, S::b4, S::e4, S::f4, S::g4}));
    EXPECT_EQ(Board::bishopAttack(S::a1, 0), run(S::b2, S::h8, 9));
    EXPECT_EQ(Board::bishopAttack(S::d4, squares({S::f6, S::b2})),
              squares({S::e5, S::f6, S::c3, S::b2, S::c5, S::b6, S::a7, S::e3, S::f2, S::g1}));
    // A queen on h8 boxed in by its three neighbours attacks exactly those three squares.
    EXPECT_EQ(Board::queenAttack(S::h8, squares({S::h7, S::g8, S::g7})),
              squares({S::h7, S::g8, S::g7}));
}

// Slow reference: walk the rays square by square.
Bitboard walk(int s, Bitboard o, std::initializer_list<std::pair<int, int>> steps) {
    Bitboard b = 0;
    for (const auto& [df, dr] : steps) {
        // The file is the low three bits of the square and the rank is the rest.
        int f = (s & 7) + df, r = (s >> 3) + dr;
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            b |= bit(r * 8 + f);
            // The blocker's square is added before the ray stops, which matches the
            // attacked-blocker rule of the table lookups.
            if (o & bit(r * 8 + f)) break;
            f += df;
            r += dr;
        }
    }
    return b;
}

TEST(Slides, AgreeWithRayWalkingOnRandomOccupancies) {
    std::mt19937_64 random(1);
    for (int i = 0; i < 2000; ++i) {
        // Two draws ANDed together leave about a quarter of the board occupied; each square is
        // then checked with its own bit both set and cleared.
        const Bitboard o = random() & random();
        for (int s = 0; s < 64; ++s) {
            const Bitboard with = o | bit(s), without = o & ~bit(s);
            for (const Bitboard occupancy : {with, without}) {
                ASSERT_EQ(Board::bishopAttack(Square(s), occupancy),
                          walk(s, occupancy, {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}}));
                ASSERT_EQ(Board::rookAttack(Square(s), occupancy),
                          walk(s, occupancy, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}));
            }
        }
    }
}

TEST(Legal, RowCounts) {
    // Row 0 has no legal entries; each other row counts the from-to pairs the table allows for
    // that piece.
    const int expected[7] = {0, 140, 336, 560, 896, 1456, 422};
    for (int p = 0; p < 7; ++p) {
        int n = 0;
        for (const bool b : Board::legal[p]) n += b;
        EXPECT_EQ(n, expected[p]) << "piece " << p;
    }
}

TEST(Legal, Entries) {
    const auto legal = [](Piece p, Square from, Square to) {
        // A row is indexed by the low 12 bits of the move, which are its from and to squares.
        return Board::legal[p][toMove(from, to) & 0xFFF];
    };
    EXPECT_TRUE(legal(Piece::pawn, S::a2, S::a4));
    // A pawn's double step is allowed only from its second rank, and no pawn move starts on the
    // first or eighth rank.
    EXPECT_FALSE(legal(Piece::pawn, S::a3, S::a5));
    EXPECT_TRUE(legal(Piece::pawn, S::b2, S::a3));
    EXPECT_FALSE(legal(Piece::pawn, S::a1, S::a2));
    EXPECT_FALSE(legal(Piece::pawn, S::a8, S::b8));
    // The king's two-square moves from e1 to g1 and c1 are allowed as castling, but d1 to f1 is
    // not.
    EXPECT_TRUE(legal(Piece::king, S::e1, S::g1));
    EXPECT_TRUE(legal(Piece::king, S::e1, S::c1));
    EXPECT_FALSE(legal(Piece::king, S::e1, S::f3));
    EXPECT_FALSE(legal(Piece::king, S::d1, S::f1));
    EXPECT_TRUE(legal(Piece::knight, S::g1, S::f3));
    EXPECT_TRUE(legal(Piece::queen, S::d1, S::h5));
    EXPECT_FALSE(legal(Piece::rook, S::a1, S::b2));
    // A black king on e8 going to g8 is looked up mirrored, as e1 to g1.
    EXPECT_TRUE(Board::legal[Piece::king][(toMove(S::e8, S::g8) ^ 0xE38) & 0xFFF]);
}

}  // namespace
}  // namespace kovalt
