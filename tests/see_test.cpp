/*
 * Checks Board::see, the static exchange evaluation of one move, and Board::nextAttacker, the step
 * it repeats to find who takes next on a square. A table of positions fixes the result of see for
 * each move, and two further tests pin down its sign and how nextAttacker walks through each
 * side's attackers. Each position is read from a FEN and each move from its pan text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.hpp"
#include "board/move.hpp"

namespace kovalt {
namespace {

// One exchange to check: the position, the move, the result see must return, and a label printed
// when the check fails.
struct SeeCase {
    const char* fen;
    const char* move;
    int expected;
    const char* what;
};

// The expected figures count a pawn as 1, a knight 3, a rook 5 and a queen 9. For example, "knight
// takes defended pawn" wins 1 and then loses 3 to the recapture, giving -2. A promotion adds 8,
// the queen less the pawn, so "capture with promotion" gives 5 + 8 = 13. Taking with the king
// against a defended pawn gives -299, so the king there counts 300.
const SeeCase cases[] = {
    {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 3, "pawn takes knight"},
    {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 3, "pawn takes defended knight"},
    {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -2, "knight takes defended pawn"},
    {"4k3/8/2p5/3n4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0, "even trade"},
    {"3qk3/8/8/3r4/8/8/3R4/3QK3 w - - 0 1", "d2d5", 5, "queen behind the capturing rook"},
    {"3qk3/8/8/3r4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, "rook trade, queen recaptures"},
    {"r3k3/p7/8/8/8/8/R7/R3K3 w - - 0 1", "a2a7", 1, "x-ray through the moved rook"},
    {"r3k3/p7/8/8/8/8/R7/4K3 w - - 0 1", "a2a7", -4, "no rook behind"},
    {"3rk3/3r4/8/3n4/2Q5/1B6/8/3RK3 w - - 0 1", "d1d5", -1,
     "a bishop behind the queen joins after the queen"},
    {"4k3/8/8/4p3/8/8/4N3/4K3 w - - 0 1", "e2d4", -3, "knight onto a pawn-attacked square"},
    {"4k3/8/8/4p3/8/8/4N3/4K3 w - - 0 1", "e2c3", 0, "knight onto a free square"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1, "en passant, no recapture"},
    {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, "en passant, pawn recaptures"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 8, "quiet promotion"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", 2, "quiet under-promotion"},
    {"7r/P7/8/8/8/8/8/k3K3 w - - 0 1", "a7a8q", -1, "promotion onto a rook-attacked square"},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 13, "capture with promotion"},
    {"1Nr3k1/P7/8/8/8/8/8/4K3 b - - 0 1", "c8b8", -10, "recapturing pawn promotes"},
    {"1Nr3k1/P7/8/4b3/8/8/8/4K3 b - - 0 1", "c8b8", -1, "promoted recapturer counts as queen"},
    {"1Nr3k1/8/8/8/8/8/8/1R2K3 b - - 0 1", "c8b8", -2, "recapturing rook, no bonus"},
    {"1Nr3k1/K7/8/8/8/8/8/8 b - - 0 1", "c8b8", -2, "recapturing king, no bonus"},
    {"4k3/8/8/8/8/1n6/3p4/4K3 w - - 0 1", "e1d2", -299, "king takes a defended pawn"},
    {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 1, "king takes a free pawn"},
    {"4k3/8/2p5/3p4/B7/4N3/8/4K3 w - - 0 1", "e3d5", -2, "a pinned defender still recaptures"},
    {"4k3/8/4r3/8/8/8/4Q3/4K3 w - - 0 1", "e2e6", 5, "queen takes a free rook"},
    {"4k3/3q4/4r3/8/8/8/4Q3/4K3 w - - 0 1", "e2e6", -4, "queen takes a defended rook"},
    {"4k3/8/8/8/3p4/2P5/8/4K3 b - - 0 1", "d4c3", 1, "black pawn takes a free pawn"},
    {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1q", 13, "black promotes by capture"},
    {"4k3/8/8/8/8/8/1p6/4K2R b - - 0 1", "b2b1q", 8, "black quiet promotion, rook blocked"},
    {"4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1", "d2d7", -9, "queen onto a square next to the enemy king"},
    {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", "a2a1q", -1, "black promotion onto an attacked square"},
};

TEST(See, TableOfExchanges) {
    auto board = std::make_unique<Board>();
    for (const auto& c : cases) {
        board->set(c.fen);
        // The round trip through toFen shows each FEN was read as written, so a later failure
        // points at see and not at the setup.
        ASSERT_EQ(board->toFen(), std::string(c.fen)) << c.what;
        EXPECT_EQ(board->see(fromPan(c.move)), c.expected) << c.what << ": " << c.fen << " "
                                                          << c.move;
    }
}

TEST(See, SignTellsWhetherTheMoveLosesMaterial) {
    auto board = std::make_unique<Board>();
    // The knight takes a pawn and is taken back by the c6 pawn: see is -2.
    board->set("4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1");
    EXPECT_LT(board->see(fromPan("e3d5")), 0);  // loses the knight for a pawn
    // Knight for knight is an even trade, so see is 0.
    board->set("4k3/8/2p5/3n4/8/4N3/8/4K3 w - - 0 1");
    EXPECT_GE(board->see(fromPan("e3d5")), 0);  // even trade does not lose
}

TEST(See, NextAttackerFindsLeastValuableFirst) {
    auto board = std::make_unique<Board>();
    // Black defends d5 with a pawn, a knight, a bishop, a rook, a queen and the king.
    board->set("3q4/8/2p1k3/3R4/5n2/1b6/8/3rK3 w - - 0 1");
    // nextAttacker clears each attacker it returns from these per-colour sets, so the same piece
    // never takes twice.
    Bitboard sets[2] = {board->color[Color::white], board->color[Color::black]};
    // For each colour, the piece kind where the next scan begins; starting at pawn makes the
    // cheapest attacker come first.
    Piece stage[2] = {Piece::pawn, Piece::pawn};
    int value = 0;
    const Square d5 = Square::d5;
    const Piece expected[] = {Piece::pawn, Piece::knight, Piece::bishop, Piece::rook,
                              Piece::queen, Piece::king, Piece::none};
    // Each call returns the next-cheapest black piece attacking d5, and none once all six have
    // been returned.
    for (const Piece p : expected)
        EXPECT_EQ(board->nextAttacker(sets, d5, Color::black, stage, value), p);
    // The value stays 0 because no attacker here is a pawn reaching the last rank.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(stage[Color::black], Piece::king);  // left alone once nothing is found
    EXPECT_EQ(sets[Color::black], 0u);  // every black man has taken part
}

TEST(See, NextAttackerPromotionBonusFollowsTheSideToMove) {
    auto board = std::make_unique<Board>();
    board->set("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    Bitboard sets[2] = {board->color[Color::white], board->color[Color::black]};
    Piece stage[2] = {Piece::pawn, Piece::pawn};
    int value = 0;
    // The a7 pawn takes on b8 and promotes, so it is returned as a queen and the value gains 8.
    EXPECT_EQ(board->nextAttacker(sets, Square::b8, Color::white, stage, value), Piece::queen);
    EXPECT_EQ(value, 8);
    // The stage stays at pawn because more pawns could still attack.
    EXPECT_EQ(stage[Color::white], Piece::pawn);
    board->set("1n2k3/P7/8/8/8/8/8/4K3 b - - 0 1");
    Bitboard sets2[2] = {board->color[Color::white], board->color[Color::black]};
    Piece stage2[2] = {Piece::pawn, Piece::pawn};
    value = 0;
    // With black to move, the same white capture counts -8: the bonus takes the sign of the side
    // to move's view.
    EXPECT_EQ(board->nextAttacker(sets2, Square::b8, Color::white, stage2, value), Piece::queen);
    EXPECT_EQ(value, -8);
}

}  // namespace
}  // namespace kovalt
