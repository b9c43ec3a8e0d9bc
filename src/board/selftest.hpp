#pragma once
// The board's built-in self-test: perft counts of a table of positions, each counted
// again after mirroring the position.
#include <cstdint>
#include <span>
#include <string_view>

namespace kovalt {

struct TestBoard {
    std::string_view comment;
    std::string_view fen;
    int32_t depth;
    uint64_t count;
};

// The 19 positions of the self-test, in order.
std::span<const TestBoard> testBoards();

// Runs the self-test on standard output; returns only when every entry passes. The
// first mismatch writes "board:<line>: Assertion failed." and a line naming the entry
// and what came out on standard error, and aborts.
void test();
// The same over any table of entries.
void test(std::span<const TestBoard> entries);

}  // namespace kovalt
