#pragma once
// Small utilities shared by both halves.

namespace kovalt {

// Compile-time switches: each has the one value the system uses.
enum class Copy : int { on = 1 };        // Task.position takes its own duplicate of the board
enum class LongFormat : int { on = 1 };  // Board.toFen writes the halfmove clock and move number

}  // namespace kovalt
