#pragma once
// The tuner's view of the evaluator's weight vector, whose layout and fixed entries the
// engine's weight header states: which entries may move (the features of pawn, bishop,
// rook and queen and the pawn classes other than the passed ones; material, the king
// and knight features, the piece-square factors and the like stay), what each is called
// in reports, and the grid and step of each.
#include <cstddef>
#include <string>
#include <vector>

namespace kovalt::tune {

// The indices of the entries the tuner may change, in ascending order.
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
