#pragma once
// The engine's static evaluator as the tuner's model. The free weights map one to one
// onto derived fields of an evaluator (piece features, pawn-class bonuses and scales),
// so a candidate vector is applied by rewriting those fields of a freshly built one.
#include <array>
#include <vector>

#include "tune/dataset.hpp"
#include "tune/layout.hpp"
#include "tune/texel.hpp"

namespace kovalt {
class Eval;
}

namespace kovalt::tune {

// Writes the free entries of the vector into the evaluator's derived fields.
void applyFreeWeights(Eval& eval, const std::vector<double>& weights);

// Scores samples with the static evaluation under a candidate vector (white's view).
Scorer staticEvalScorer(const std::vector<Sample>& samples);

}  // namespace kovalt::tune
