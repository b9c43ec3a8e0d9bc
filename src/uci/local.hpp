#pragma once
// The engine's local commands for its developers, beside the UCI protocol: "perft"
// counts the leaves of the move tree, "bench" searches a fixed suite of positions
// (the board self-test "test" belongs to the board). They run on the command thread
// and write to standard output directly, flushed before they return.
//
// A bad option word or value is answered with the parser's message on standard output
// and the command then does nothing: the engine's state is left as it was.
#include <cstdint>
#include <span>
#include <string_view>

#include "util/options.hpp"

namespace kovalt {

class Board;
class Uci;

// "perft": the leaves of the board's move tree to a depth, with its options (--fen,
// --div, --depth, --loop, --bulk, --help) read from the words after the first.
// A --fen that reads replaces the board's position and gives the engine a position
// again (positionRefused false); without one, while positionRefused holds, there is no
// position to count, and it says so.
void perftCommand(std::string_view line, Board& board, bool& positionRefused);

// "bench": the 24 positions of the suite, each searched afresh to a depth, and one
// line with the nodes, the time and the speed; options --depth, --hash (also -h),
// --cpu, --affinity, --help. It runs to its end whatever is queued behind it; only
// "stop" ends it early, and its line then says so. Afterwards the table size, the task
// count and the tasks' position are the engine's again, the table emptied.
void benchCommand(std::string_view line, Uci& uci);

// A count per second as a whole 64-bit number: 0 when no time passed, and never
// beyond the largest 64-bit count.
uint64_t perSecond(uint64_t count, double seconds);

// Reads a local command's options from the words of its line after the first (the
// command's own name), names matched without regard to case. A bad option word or
// value is answered with the parser's message on standard output: false then.
bool readCommandOptions(std::string_view line, std::span<const OptionSpec> options);

}  // namespace kovalt
