// The evaluation must not touch the heap: this executable replaces the global allocation
// functions with counting ones and counts across updates, evaluations and take-backs.
#include <gtest/gtest.h>

#include <vector>

#include "board_positions.hpp"
#include "eval_helpers.hpp"
#include "counting_allocator.hpp"

namespace kovalt {
namespace {

TEST(EvalAllocation, EvaluationAllocatesNothing) {
    auto e = testing::evaluator();
    testing::Random random(5);
    long evaluations = 0;
    for (const std::string_view fen : testing::variedPositions) {
        auto b = testing::board(fen);
        std::vector<Move> line;
        for (int i = 0; i < 30; ++i) {
            const Move m = testing::randomMove(*b, random);
            if (m == 0) break;
            line.push_back(m);
            b->update(m);
        }
        b->restore(line);
        counting = true;
        e->set(*b);
        for (const Move m : line) {
            b->update(m);
            e->update(*b, m);
            evaluations += 3;
            (*e)(*b, -mateScore, mateScore);
            (*e)(*b, infiniteScore, infiniteScore);
            (*e)(*b, -20, 20);
        }
        for (auto m = line.rbegin(); m != line.rend(); ++m) {
            b->restore(*m);
            --e->ply;
            e->clearCache();
        }
        counting = false;
    }
    EXPECT_GT(evaluations, 300);
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace kovalt
