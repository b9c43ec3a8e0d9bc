#pragma once
// Which entries of the evaluator's 276-entry weight vector the tuner may move: the
// entries fixed by design (material, the king and knight features, the piece-square
// factors, the passed-pawn classes and the like) stay as they are; the other 148,
// the features of pawn, bishop, rook and queen and the other pawn classes, are free.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kovalt::tune {

constexpr size_t weightCount = 276;
constexpr size_t freeCount = 148;

// True for the entries that the tuner must not change.
const std::array<bool, weightCount>& fixedWeights();
// The indices of the free entries, in ascending order.
std::vector<size_t> freeWeights();
// A short name of an entry for reports, such as "op V3 bishop" or "eg class 12 scale".
std::string weightName(size_t index);
// The value nearest to w that the derivation turns into the same integer as w, on
// the grid of the entry's unit (1/1600, or 1/1024 for the pawn-class scales).
double snapWeight(size_t index, double w);
// The step of an entry in weight units that changes the derived value by about one
// centipawn (or by 1/64 of a unit for the pawn-class scales).
double weightStep(size_t index);

}  // namespace kovalt::tune
