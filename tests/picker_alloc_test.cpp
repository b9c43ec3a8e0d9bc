// The picker must not touch the heap: this executable replaces the global allocation
// functions with counting ones and draws whole move lists while counting.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "board/board.hpp"
#include "board/move.hpp"
#include "picker_positions.hpp"
#include "counting_allocator.hpp"

namespace kovalt {
namespace {

TEST(PickerAllocation, SelectMoveAllocatesNothing) {
    const auto positions = testing::pickerPositions(2, 20);
    auto board = std::make_unique<Board>();
    auto moves = std::make_unique<Moves>();
    auto legal = std::make_unique<Moves>();
    auto history = std::make_unique<History>();
    std::mt19937 random(99);
    for (int c = 1; c < 13; ++c)
        for (int s = 0; s < 64; ++s) {
            history->good[c][s] = static_cast<uint16_t>(random() % 50);
            history->bad[c][s] = static_cast<uint16_t>(random() % 50);
        }

    long handedOut = 0;
    for (const auto& fen : positions) {
        board->set(fen);
        testing::legalMoves(*board, *legal);
        for (int mode = 0; mode < 2; ++mode) {
            const Move hash[2] = {legal->end ? legal->item[0].move : Move(0), static_cast<Move>(random() & 0xFFFF)};
            const Move killers[2] = {legal->end > 1 ? legal->item[legal->end - 1].move : Move(0),
                                     legal->end > 2 ? legal->item[legal->end / 2].move : Move(0)};
            const Move refutation = legal->end > 3 ? legal->item[1].move : 0;
            if (mode == 1) moves->startCaptures(board->inCheck(), hash);
            else moves->startMain(board->inCheck(), hash, killers, refutation, history.get());

            allocations = 0;
            counting = true;
            int n = 0;
            while (moves->selectMove(*board).move != 0 && n < 300) ++n;
            counting = false;
            EXPECT_EQ(allocations.load(), 0) << fen;
            handedOut += n;
        }
    }
    EXPECT_GT(handedOut, 5000);

    // The counter works: an allocation while counting is seen.
    allocations = 0;
    counting = true;
    static std::unique_ptr<int> probe;  // kept, so the allocation cannot be left out
    probe = std::make_unique<int>(1);
    counting = false;
    EXPECT_EQ(allocations.load(), 1);
}

}  // namespace
}  // namespace kovalt
