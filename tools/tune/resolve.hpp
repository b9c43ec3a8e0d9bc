#pragma once
// Turning training positions into the positions the search actually scores: a
// quiescence search built from the engine's parts (stand pat, captures that do not lose
// material by static exchange, every evasion when in check; see resolve.cpp) runs from
// each position, and the position at the end of its principal variation replaces it. A
// fit of the static evaluation at those leaves is a fit of the quiescence score, which
// is what the search sees.
#include <cstddef>
#include <vector>

#include "tune/dataset.hpp"

namespace kovalt {
class Board;
class Eval;
}  // namespace kovalt

namespace kovalt::tune {

struct Resolved {
    int score = 0;      // the quiescence score, side to move's view, centipawns
    int leafPlies = 0;  // moves from the position to the leaf
    bool mate = false;  // the line ends in a mate: no evaluation to fit there
};

// The quiescence search from the board's position with the evaluator's current weights;
// the board is left at the leaf of the principal variation (the evaluator in step).
Resolved resolveQuiet(Board& board, Eval& eval);

struct ResolveCounts {
    size_t kept = 0;
    size_t moved = 0;    // kept samples whose leaf is not the position itself
    size_t dropped = 0;  // in check at the root, mated on the line or beyond maxScore
};

// Replaces each sample's position by its quiescence leaf under the weights and drops
// the samples that have no evaluation to fit (see ResolveCounts). Labels stay.
ResolveCounts resolveSamples(std::vector<Sample>& samples, const std::vector<double>& weights, int maxScore,
                             int threads);

}  // namespace kovalt::tune
