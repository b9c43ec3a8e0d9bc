// Colour symmetry: a position and its mirror image (colours swapped, board turned over,
// the other side to move) evaluate the same from the side to move's view, full and lazy,
// so both sides get the tempo and every term counts alike for white and black.
#include <gtest/gtest.h>

#include "board/selftest.hpp"
#include "board_positions.hpp"
#include "eval_helpers.hpp"

namespace kovalt {
namespace {

using testing::evaluator;

struct Checker {
    std::unique_ptr<Eval> e = evaluator(), mirrored = evaluator();
    std::unique_ptr<Board> copy = std::make_unique<Board>();
    int checked = 0;

    // The side to move's score of b and of its mirror image, for a wide and a narrow window.
    ::testing::AssertionResult symmetric(const Board& b) {
        *copy = b;
        copy->mirror();
        e->set(b);
        mirrored->set(*copy);
        ++checked;
        for (const int window : {mateScore, 0}) {
            const int x = (*e)(b, -window, window), y = (*mirrored)(*copy, -window, window);
            if (x != y)
                return ::testing::AssertionFailure() << b.toFen() << " scores " << x << ", its mirror "
                                                     << copy->toFen() << " scores " << y;
        }
        if (!(e->pawnStructure(b, Color::white) == mirrored->pawnStructure(*copy, Color::black)))
            return ::testing::AssertionFailure() << b.toFen() << ": pawn structures differ";
        return ::testing::AssertionSuccess();
    }
};

TEST(EvalSymmetry, SelfTestAndVariedPositions) {
    Checker check;
    for (const TestBoard& t : testBoards()) EXPECT_TRUE(check.symmetric(*testing::board(t.fen)));
    for (const std::string_view fen : testing::variedPositions) EXPECT_TRUE(check.symmetric(*testing::board(fen)));
}

TEST(EvalSymmetry, PositionsFromRandomGames) {
    Checker check;
    testing::Random random(42);
    for (int game = 0; check.checked < 3000; ++game) {
        auto b = testing::board(testing::variedPositions[game % std::size(testing::variedPositions)]);
        for (int ply = 0; ply < 150; ++ply) {
            const Move m = testing::randomMove(*b, random);
            if (m == 0 || b->isDraw() != Result::game) break;
            b->update(m);
            ASSERT_TRUE(check.symmetric(*b));
        }
    }
}

// Pawn structures that only a rule of one colour could tell apart: doubled pawns (the rear
// one is flagged for either colour) and centroids between two ranks.
TEST(EvalSymmetry, PawnStructuresBothWays) {
    Checker check;
    const char* fens[] = {
        "4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1",
        "4k3/4p3/4p3/8/8/8/8/4K3 w - - 0 1",
        "4k3/pp6/2p5/8/8/5P2/6PP/4K3 b - - 0 1",   // centroid rank 3.5
        "6k1/5ppp/8/8/8/3P4/3P4/1K6 w - - 0 1",
        "r3k2r/pp3ppp/2p5/2p5/8/P7/P4PPP/R3K2R w KQkq - 0 1",
    };
    for (const char* fen : fens) EXPECT_TRUE(check.symmetric(*testing::board(fen)));
}

}  // namespace
}  // namespace kovalt
