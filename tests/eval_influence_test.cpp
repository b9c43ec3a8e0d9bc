// Attack maps with pin lines, and the features each kind's influence counts.
#include <gtest/gtest.h>

#include "eval_helpers.hpp"

namespace kovalt {
namespace {

using testing::evaluator;
using testing::readBoard;
using namespace squares;

Bitboard squaresOf(std::initializer_list<Square> list) {
    Bitboard b = 0;
    for (const Square s : list) b |= bit(s);
    return b;
}

struct MapCase {
    const char* fen;
    Square man;
    Bitboard attack;
};

TEST(EvalInfluence, PinnedMenAttackAlongTheirPinLineOnly) {
    const MapCase cases[] = {
        {"4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1", d2, 0},                             // pinned knight
        {"4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1", e2, 0},                             // bishop pinned on a file
        {"7k/8/8/8/3b4/8/1B6/K7 w - - 0 1", b2, squaresOf({a1, c3, d4})},         // bishop on its diagonal
        {"4k3/1b6/8/8/4P3/8/6K1/8 w - - 0 1", e4, squaresOf({d5})},               // pawn on the a8-h1 line
        {"4r2k/8/8/8/4P3/8/8/4K3 w - - 0 1", e4, 0},                              // pawn pinned on its file
        {"7k/8/8/8/8/2q5/1P6/K7 w - - 0 1", b2, squaresOf({c3})},                 // pawn takes its pinner
        {"4k3/8/8/8/8/8/8/r2RK3 w - - 0 1", d1, squaresOf({a1, b1, c1, e1})},     // rook on its rank
        {"4k3/8/8/8/8/8/8/r2QK3 w - - 0 1", d1, squaresOf({a1, b1, c1, e1})},     // queen on its rank
        {"7k/8/8/8/3b4/8/1Q6/K7 w - - 0 1", b2, squaresOf({a1, c3, d4})},         // queen on its diagonal
        {"4k3/8/8/8/8/8/3B4/r2RK3 w - - 0 1", d2, squaresOf({c1, e1, e3, f4, g5, h6, c3, b4, a5})},  // free
        {"k7/1p6/8/3B4/8/8/8/7K b - - 0 1", b7, squaresOf({c6})},                 // black pawn, a8-h1 line
        {"k7/1n6/8/3B4/8/8/8/7K b - - 0 1", b7, 0},                               // black knight
    };
    for (const MapCase& c : cases) {
        auto b = readBoard(c.fen);
        auto e = evaluator();
        e->set(*b);
        e->buildMaps(*b);
        EXPECT_EQ(e->attack[c.man], c.attack) << c.fen;
    }
}

TEST(EvalInfluence, MapsOfTheStartPosition) {
    Board b;
    auto e = evaluator();
    e->set(b);
    e->buildMaps(b);
    EXPECT_EQ(e->pinned, 0u);
    EXPECT_EQ(e->attacksBy[CPiece::whitePawn], 0xFF0000u);
    EXPECT_EQ(e->attacksBy[CPiece::whiteKnight], squaresOf({a3, c3, f3, h3, d2, e2}));
    EXPECT_EQ(e->lesserAttacks[CPiece::whiteKnight], 0xFF0000u);
    EXPECT_EQ(e->lesserAttacks[CPiece::whiteRook], 0xFF0000u | e->attacksBy[CPiece::whiteKnight] |
                                                       e->attacksBy[CPiece::whiteBishop]);
    EXPECT_EQ(e->lesserAttacks[CPiece::whitePawn], 0u);
    EXPECT_EQ(e->attackedBy[Color::black], byteswap(e->attackedBy[Color::white]));
    EXPECT_EQ(e->targets[Piece::queen], b.piece[Piece::queen] | b.piece[Piece::king]);
}

// Feature weights as decimal digits: V1 counts in the units, V2 in the tens ... V8 in
// the ten millions; V9, V10, V11 (at most once per man) in the hundred millions.
void digitWeights(Eval& e, Piece p) {
    int32_t w = 1;
    e.pieceWeights[p][0] = {};
    for (int f = 1; f <= 8; ++f, w *= 10) e.pieceWeights[p][f] = {w, 0};
    e.pieceWeights[p][9] = {100000000, 0};
    e.pieceWeights[p][10] = {200000000, 0};
    e.pieceWeights[p][11] = {400000000, 0};
}

template <Piece P>
Value influenceOf(const char* fen, Color c) {
    auto b = readBoard(fen);
    auto e = evaluator();
    digitWeights(*e, P);
    for (auto& w : e->pawnPush) w = {};
    e->set(*b);
    e->buildMaps(*b);
    return e->influence<P>(*b, c);
}

TEST(EvalInfluence, FeatureCounts) {
    // Knight e5 under a pawn's attack: six safe empty squares, d7 and f7 empty but
    // attacked, two squares of the king's zone; threatened (V9) but mobile.
    EXPECT_EQ(influenceOf<Piece::knight>("4k3/8/3p4/4N3/8/8/8/4K3 w - - 0 1", Color::white).opening,
              100000000 + 2 * 10000000 + 2 * 10 + 6);
    // A pinned knight counts nothing and cannot move: V11 only (it is defended).
    EXPECT_EQ(influenceOf<Piece::knight>("4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1", Color::white).opening,
              400000000);
    // An enemy pawn attacking a defended knight still threatens it.
    EXPECT_EQ(influenceOf<Piece::knight>("4k3/8/8/3p4/4N3/8/8/4RK2 w - - 0 1", Color::white).opening / 100000000, 1);
    // A rook shut in by its own men on an undefended square: V9 and V10, and two own
    // men protected on safe squares (V5).
    EXPECT_EQ(influenceOf<Piece::rook>("4k2b/8/8/8/8/8/P7/RN2K3 w - - 0 1", Color::white).opening,
              300000000 + 2 * 10000);
    // A side without queens gets nothing from the queen instance.
    EXPECT_EQ(influenceOf<Piece::queen>("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Color::white), Value{});
    // Black pieces count the same way: the mirror image of the first knight.
    EXPECT_EQ(influenceOf<Piece::knight>("4k3/8/8/8/4n3/3P4/8/4K3 b - - 0 1", Color::black).opening,
              100000000 + 2 * 10000000 + 2 * 10 + 6);
}

// Pawn pushes: the pawn pinned on its file still pushes, the one pinned on a diagonal
// does not; V0 counts the pawns next to their own king.
TEST(EvalInfluence, PawnPushes) {
    auto e = evaluator();
    for (int j = 0; j < 6; ++j) e->pawnPush[j] = {1 << (4 * j), 0};
    for (auto& w : e->pieceWeights[Piece::pawn]) w = {};
    e->pieceWeights[Piece::pawn][0] = {0, 1};

    auto b = readBoard("4r2k/8/8/8/4P3/8/8/4K3 w - - 0 1");  // e5 is attacked by the rook
    e->set(*b);
    e->buildMaps(*b);
    EXPECT_EQ(e->influence<Piece::pawn>(*b, Color::white), (Value{1 << 4, 0}));

    b = readBoard("4k3/1b6/8/8/4P3/8/6K1/8 w - - 0 1");  // pinned on the diagonal: no push
    e->set(*b);
    e->buildMaps(*b);
    EXPECT_EQ(e->influence<Piece::pawn>(*b, Color::white), Value{});

    // f2 g2 h2 next to the g1 king; f3 safe, g3 own pawn (safe), h3 safe... and h2-h3.
    b = readBoard("4k3/8/8/8/8/6P1/5PPP/6K1 w - - 0 1");
    e->set(*b);
    e->buildMaps(*b);
    // Pushes: f3, h3 empty and safe; g2 onto g3 own; g3 onto g4 empty and safe.
    EXPECT_EQ(e->influence<Piece::pawn>(*b, Color::white), (Value{3 + (1 << 16), 3}));
}

}  // namespace
}  // namespace kovalt
