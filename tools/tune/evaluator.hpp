#pragma once
// The engine's static evaluator as the tuner's model: a candidate vector is a whole
// weight vector, and the engine builds its evaluator from it the way it builds its own
// from the built-in one.
#include <memory>
#include <vector>

#include "tune/dataset.hpp"
#include "tune/texel.hpp"

namespace kovalt {
class Eval;
}

namespace kovalt::tune {

// An evaluation window that no score leaves: the evaluator always runs in full.
inline constexpr int fullWindow = 30000;

// The engine's evaluator derived from a candidate vector, with a small pawn cache (one
// per thread); throws std::invalid_argument when the vector is not the evaluator's size.
std::unique_ptr<Eval> evaluatorFor(const std::vector<double>& weights);

// Scores samples with the static evaluation under a candidate vector (white's view).
Scorer staticEvalScorer(const std::vector<Sample>& samples);

}  // namespace kovalt::tune
