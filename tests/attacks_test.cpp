// Attack queries: coverage, attacked squares, pins, checkers, the own-king test, the
// check count of a move and the move classifiers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.hpp"

namespace kovalt {
namespace {

using S = Square;

std::unique_ptr<Board> board(const std::string& fen) {
    auto b = std::make_unique<Board>();
    testing::internal::CaptureStderr();
    b->set(fen);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "") << fen;
    return b;
}

Bitboard squares(std::initializer_list<Square> list) {
    Bitboard b = 0;
    for (const Square s : list) b |= bit(s);
    return b;
}

TEST(Coverage, ByKindAndColour) {
    EXPECT_EQ(Board::coverage(Piece::pawn, S::e4, 0, Color::white), squares({S::d5, S::f5}));
    EXPECT_EQ(Board::coverage(Piece::pawn, S::e4, 0, Color::black), squares({S::d3, S::f3}));
    EXPECT_EQ(Board::coverage(Piece::knight, S::a1, ~0ull, Color::white),
              squares({S::b3, S::c2}));
    EXPECT_EQ(Board::coverage(Piece::rook, S::a1, squares({S::a2, S::b1}), Color::black),
              squares({S::a2, S::b1}));
    EXPECT_EQ(Board::coverage(Piece::queen, S::a1, squares({S::a2, S::b1, S::b2}), Color::white),
              squares({S::a2, S::b1, S::b2}));
    EXPECT_EQ(Board::coverage(Piece::king, S::h1, 0, Color::white), squares({S::g1, S::g2, S::h2}));
    EXPECT_EQ(Board::coverage(Piece::none, S::e4, 0, Color::white), 0u);
    EXPECT_EQ(Board::coverage(Piece(7), S::e4, 0, Color::white), 0u);
}

TEST(Attacked, SquaresByKindAttackerSetAndOccupancy) {
    auto b = board("4k3/8/8/3p4/8/2n5/8/R3K2r w - - 0 1");
    const Bitboard black = b->color[Color::black], o = b->occupancy();
    EXPECT_TRUE(b->isSquareAttacked(S::e4, Color::black, black, o));    // pawn d5
    EXPECT_TRUE(b->isSquareAttacked(S::d1, Color::black, black, o));    // knight c3
    EXPECT_TRUE(b->isSquareAttacked(S::f1, Color::black, black, o));    // rook h1
    EXPECT_FALSE(b->isSquareAttacked(S::d1, Color::black, black & ~bit(S::c3), o));
    EXPECT_FALSE(b->isSquareAttacked(S::d4, Color::black, black, o));   // pawns take forward
    EXPECT_TRUE(b->isSquareAttacked(S::d7, Color::black, black, o));    // king e8
    // The rook h1 sees d1 only once the king has left e1.
    EXPECT_FALSE(b->isSquareAttacked(S::d1, Color::black, black & ~bit(S::c3), o));
    EXPECT_TRUE(b->isSquareAttacked(S::d1, Color::black, black & ~bit(S::c3), o & ~bit(S::e1)));
    EXPECT_TRUE(b->isSquareAttacked(S::a8, Color::white, b->color[Color::white], o));
    EXPECT_FALSE(b->isSquareAttacked(S::h8, Color::white, b->color[Color::white], o));
}

TEST(Pins, RookPinnedOnAFileByAQueen) {
    auto b = board("4q2k/8/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_EQ(b->pins(), bit(S::e2));
    EXPECT_EQ(b->pins(Color::white), bit(S::e2));
    EXPECT_FALSE(b->inCheck());
}

TEST(Pins, TwoMenBetweenPinNeitherAndEnemyMenPinNothing) {
    EXPECT_EQ(board("4q2k/8/8/8/4N3/8/4R3/4K3 w - - 0 1")->pins(), 0u);
    auto b = board("4r2k/8/8/8/4n3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(b->pins(), 0u);
    EXPECT_FALSE(b->inCheck());
    // Enemy man first, own man behind it: no pin either.
    EXPECT_EQ(board("4r2k/8/4N3/8/4n3/8/8/4K3 w - - 0 1")->pins(), 0u);
}

TEST(Pins, EveryKindAndBothLineKinds) {
    // Pawn d2 pinned by the bishop b4, knight e3 by the rook e8, bishop f1 by the queen h1.
    auto b = board("4r2k/8/8/8/1b6/4N3/3P4/4KB1q w - - 0 1");
    EXPECT_EQ(b->pins(), squares({S::d2, S::e3, S::f1}));
    EXPECT_EQ(b->stack[0].checkers, 0u);
    // The side not to move: the knight e7 is pinned by the rook e1 to the king e8.
    auto c = board("4k3/4n3/8/8/8/8/8/4R1K1 w - - 0 1");
    EXPECT_EQ(c->pins(), 0u);
    EXPECT_EQ(c->pins(Color::black), bit(S::e7));
}

TEST(Checkers, EveryKind) {
    EXPECT_EQ(board("4k3/8/8/8/8/8/3p4/4K3 w - - 0 1")->stack[0].checkers, bit(S::d2));
    EXPECT_EQ(board("4k3/8/8/8/8/8/4p3/4K3 w - - 0 1")->stack[0].checkers, 0u);
    EXPECT_EQ(board("4k3/8/8/8/8/5n2/8/4K3 w - - 0 1")->stack[0].checkers, bit(S::f3));
    EXPECT_EQ(board("4k3/8/8/8/8/8/8/r3K3 w - - 0 1")->stack[0].checkers, bit(S::a1));
    EXPECT_EQ(board("4k3/8/8/b7/8/8/8/4K3 w - - 0 1")->stack[0].checkers, bit(S::a5));
    // Double check by a queen and a knight; the own pawn of the black side checks white.
    auto b = board("4k3/8/8/8/4q3/3n4/8/4K3 w - - 0 1");
    EXPECT_EQ(b->stack[0].checkers, squares({S::e4, S::d3}));
    EXPECT_TRUE(b->inCheck());
    // Black to move, in check from a white pawn.
    EXPECT_EQ(board("4k3/3P4/8/8/8/8/8/4K3 b - - 0 1")->stack[0].checkers, bit(S::d7));
}

// Checkers and pins compared with a slow search over every enemy man and ray.
TEST(Checkers, AgreeWithABruteForceSearch) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "3k4/3r4/8/3Q4/1b6/8/3R4/3K4 b - - 0 1",
        "4k3/4p3/6b1/8/4R3/8/2Q5/1K2r3 w - - 0 1",
    };
    for (const char* fen : fens) {
        for (int turn = 0; turn < 2; ++turn) {
            auto b = board(fen);
            if (turn) b->mirror();
            const Color p = b->player, e = opponent(p);
            const Square k = b->xKing[p];
            Bitboard checkers = 0;
            for (int s = 0; s < 64; ++s) {
                if (!(b->color[e] & bit(s))) continue;
                if (Board::coverage(toPiece(b->cpiece[s]), Square(s), b->occupancy(), e) & bit(k))
                    checkers |= bit(s);
            }
            EXPECT_EQ(b->stack[0].checkers, checkers) << fen;
            // A man is pinned when taking it off opens a slider line onto the king.
            Bitboard pins = 0;
            for (int s = 0; s < 64; ++s) {
                if (!(b->color[p] & bit(s)) || s == k) continue;
                const Bitboard o = b->occupancy() & ~bit(s);
                const Bitboard sliders = b->color[e] & ~b->stack[0].checkers;
                const Bitboard bishops = sliders & (b->piece[Piece::bishop] | b->piece[Piece::queen]);
                const Bitboard rooks = sliders & (b->piece[Piece::rook] | b->piece[Piece::queen]);
                if ((Board::bishopAttack(k, o) & bishops) || (Board::rookAttack(k, o) & rooks))
                    pins |= bit(s);
            }
            EXPECT_EQ(b->pins(), pins) << fen;
            EXPECT_EQ(b->pins(p), pins) << fen;
        }
    }
}

TEST(CheckOwnKing, KingSteppingAlongTheCheckingLine) {
    auto b = board("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    EXPECT_TRUE(b->checkOwnKing(toMove(S::e1, S::f1)));
    EXPECT_FALSE(b->checkOwnKing(toMove(S::e1, S::e2)));
    EXPECT_FALSE(b->checkOwnKing(toMove(S::e1, S::f2)));
    EXPECT_TRUE(b->checkOwnKing(toMove(S::e1, S::d1)));
}

TEST(CheckOwnKing, CapturesPinsAndEnpassant) {
    // En passant that takes both pawns off the king's rank.
    auto b = board("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
    EXPECT_TRUE(b->checkOwnKing(toMove(S::e5, S::d6)));
    EXPECT_FALSE(b->checkOwnKing(toMove(S::e5, S::e6)));
    // Capturing the checker removes it from the attackers.
    auto c = board("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");
    EXPECT_FALSE(c->checkOwnKing(toMove(S::e1, S::d2)));
    EXPECT_TRUE(c->checkOwnKing(toMove(S::e1, S::e2)));
    // A pinned rook may move along the pin only.
    auto d = board("4q2k/8/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_FALSE(d->checkOwnKing(toMove(S::e2, S::e8)));
    EXPECT_FALSE(d->checkOwnKing(toMove(S::e2, S::e5)));
    EXPECT_TRUE(d->checkOwnKing(toMove(S::e2, S::d2)));
}

struct CheckCase {
    const char* fen;
    Move move;
    int checks;
};

TEST(GiveCheck, DirectDiscoveredDoubleCastlingEnpassantPromotion) {
    const CheckCase cases[] = {
        // No move.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0, 0},
        // Direct checks.
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", toMove(S::h1, S::h8), 1},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", toMove(S::h1, S::h7), 0},
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", toMove(S::d1, S::f2), 0},
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", toMove(S::d1, S::c3), 0},
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", toMove(S::e4, S::f6), 1},
        {"4k3/8/8/5P2/8/8/8/4K3 w - - 0 1", toMove(S::f5, S::f6), 0},
        {"4k3/8/3P4/8/8/8/8/4K3 w - - 0 1", toMove(S::d6, S::d7), 1},
        // Castling checks with the rook.
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", toMove(S::e1, S::g1), 1},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", toMove(S::e1, S::c1), 1},
        {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", toMove(S::e1, S::g1), 0},
        {"1k6/8/8/8/8/8/8/R3K3 w Q - 0 1", toMove(S::e1, S::c1), 0},
        {"r3k3/8/8/8/8/8/8/3K4 b q - 0 1", toMove(S::e8, S::c8), 1},
        // The rook now shields the queen's line: one check, not two.
        {"4k3/8/8/4p3/8/4R3/8/K3Q3 w - - 0 1", toMove(S::e3, S::e5), 1},
        // Discovered checks.
        {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", toMove(S::e4, S::c5), 1},
        {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", toMove(S::e4, S::d6), 2},
        {"8/6k1/8/8/3N4/8/1B6/K7 w - - 0 1", toMove(S::d4, S::f5), 2},
        {"8/6k1/8/8/3N4/8/1B6/K7 w - - 0 1", toMove(S::d4, S::b5), 1},
        {"8/6k1/8/8/3N4/8/1Q6/K7 w - - 0 1", toMove(S::d4, S::e6), 2},
        {"7k/8/8/8/8/8/8/K1B5 w - - 0 1", toMove(S::c1, S::b2), 1},
        {"k7/8/8/8/8/K7/8/R7 w - - 0 1", toMove(S::a3, S::b3), 1},
        {"k7/8/8/8/8/K7/8/R7 w - - 0 1", toMove(S::a3, S::a2), 0},
        // Taking an enemy bishop that stands on the line adds no check.
        {"8/8/8/k7/8/8/3b4/4K3 w - - 0 1", toMove(S::e1, S::d2), 0},
        {"8/8/8/8/3b4/2P5/8/k3K3 w - - 0 1", toMove(S::c3, S::d4), 0},
        // En passant opening a diagonal or a rank.
        {"8/5k2/8/3pP3/8/1B6/8/4K3 w - d6 0 1", toMove(S::e5, S::d6), 1},
        {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", toMove(S::e5, S::d6), 1},
        {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", toMove(S::e5, S::e6), 0},
        {"8/8/8/3pP3/8/8/8/k3K3 w - d6 0 1", toMove(S::e5, S::d6), 0},
        {"8/8/2k5/3pP3/8/8/8/4K3 w - d6 0 1", toMove(S::e5, S::d6), 0},
        {"8/8/4k3/3pP3/8/8/8/4K3 w - d6 0 1", toMove(S::e5, S::d6), 0},
        {"8/8/8/4k3/3pP3/8/8/4K3 b - e3 0 1", toMove(S::d4, S::e3), 0},
        {"8/8/8/8/3pP3/8/5K2/k7 b - e3 0 1", toMove(S::d4, S::e3), 1},
        // Promotions.
        {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", toMove(S::e7, S::e8, Piece::knight), 1},
        {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", toMove(S::e7, S::e8, Piece::queen), 0},
        {"8/4P3/8/8/k7/8/8/4K3 w - - 0 1", toMove(S::e7, S::e8, Piece::queen), 1},
        {"8/4P3/8/8/k7/8/8/4K3 w - - 0 1", toMove(S::e7, S::e8, Piece::bishop), 1},
        {"8/4P3/8/8/k7/8/8/4K3 w - - 0 1", toMove(S::e7, S::e8, Piece::rook), 0},
        {"3r4/4P3/8/8/8/8/8/k2K4 w - - 0 1", toMove(S::e7, S::d8, Piece::rook), 0},
        {"3r4/4P3/8/8/8/8/8/3k2K1 w - - 0 1", toMove(S::e7, S::d8, Piece::rook), 1},
    };
    for (const CheckCase& c : cases) {
        auto b = board(c.fen);
        EXPECT_EQ(b->giveCheck(c.move), c.checks) << c.fen << " " << squareName(moveFrom(c.move))
                                                  << squareName(moveTo(c.move));
    }
}

TEST(Classify, TacticalAndEnpassant) {
    auto b = board("4k3/8/4P3/3pP3/8/8/5p2/4K2N w - d6 0 1");
    EXPECT_TRUE(b->isTactical(toMove(S::e6, S::e7)));   // quiet push to the seventh rank
    EXPECT_TRUE(b->isTactical(toMove(S::e5, S::d6)));   // en passant
    EXPECT_TRUE(b->isEnpassant(toMove(S::e5, S::d6)));
    EXPECT_FALSE(b->isEnpassant(toMove(S::e6, S::e7)));
    EXPECT_FALSE(b->isTactical(toMove(S::h1, S::g3)));  // quiet knight move
    EXPECT_TRUE(b->isTactical(toMove(S::h1, S::f2)));   // capture
    EXPECT_TRUE(b->isTactical(toMove(S::e1, S::f2)));   // king capture
    auto c = board("4k3/8/8/8/8/8/4p3/K7 b - - 0 1");
    EXPECT_TRUE(c->isTactical(toMove(S::e2, S::e1, Piece::queen)));
    auto d = board("4k3/3p4/8/8/8/8/8/K7 b - - 0 1");
    EXPECT_FALSE(d->isTactical(toMove(S::d7, S::d5)));
    auto e = board("4k3/8/8/8/8/3p4/8/K7 b - - 0 1");
    EXPECT_TRUE(e->isTactical(toMove(S::d3, S::d2)));
    // A knight that lands on the en-passant square is not an en-passant capture.
    auto f = board("4k3/8/8/3pP3/4N3/8/8/4K3 w - d6 0 1");
    EXPECT_FALSE(f->isEnpassant(toMove(S::e4, S::d6)));
    EXPECT_FALSE(f->isEnpassant(toMove(S::e5, S::e6)));
}

}  // namespace
}  // namespace kovalt
