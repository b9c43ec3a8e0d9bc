#pragma once
// The one rule for which positions the engine takes: the front end refuses exactly the
// positions this names, and the search gives any other position its full root list.
#include <string_view>

#include "board/board.hpp"

namespace kovalt {

// A side with more men than this could give more moves than a move list holds.
inline constexpr int menMax = 16;

// Why the move generator, the move list or the search cannot take the position, in a
// few words for the user; empty when they can. Every position reached by legal moves
// from one it accepts is accepted too, so a game never leaves it.
std::string_view unsearchable(const Board& board);

}  // namespace kovalt
