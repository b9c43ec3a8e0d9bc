#pragma once
// The built-in weight vector of the evaluation and the layout of its 276 entries.
// The opening half fills indices 0..141 and the endgame half 142..275; every weight of
// an Eval is derived from these values when the Eval is built (see eval_tables.cpp).
#include <array>

namespace kovalt {

namespace weight {

constexpr int size = 276;

// Offsets inside the opening half (the endgame half is laid out from endgameBase with
// its own offsets below). "raw" means the entry is used unscaled.
namespace opening {
constexpr int material = 0;           // 5: pawn..queen
constexpr int bishopPair = 5;
constexpr int pieceAdvantage = 6;
constexpr int groups = 7;             // 6 groups of 7: pawnPush[j], then V(j+1) of pawn..king
constexpr int linear = 49;            // 3 pairs (slope raw, intercept) for V9, V10, V11
constexpr int v7 = 55;                // 6: pawn..king
constexpr int v8 = 61;                // 5: pawn..queen
constexpr int v0 = 66;                // 5: pawn..queen
constexpr int shelter = 71;
constexpr int storm = 72;
constexpr int factors = 73;           // 8 raw piece-square factors
constexpr int development = 81;       // 6 single-square adjustments
constexpr int pawnBonus = 87;         // 23: classes 1..23
constexpr int pawnScale = 110;        // 23: classes 1..23, scaled by 1024
constexpr int bishopTerms = 133;      // own pawns, enemy pawns, own promotion, enemy promotion
constexpr int rookTerms = 137;        // open, half open, own pawn ahead, enemy pawn ahead
constexpr int tempo = 141;
constexpr int factorCount = 8;
}  // namespace opening

namespace endgame {
constexpr int base = 142;
constexpr int material = 142;
constexpr int bishopPair = 147;
constexpr int pieceAdvantage = 148;
constexpr int groups = 149;
constexpr int linear = 191;
constexpr int v7 = 197;
constexpr int v8 = 203;
constexpr int v0 = 208;
constexpr int shelter = 213;
constexpr int storm = 214;
constexpr int kingToPawns = 215;
constexpr int factors = 216;          // 5 raw piece-square factors
constexpr int pawnBonus = 221;
constexpr int pawnScale = 244;
constexpr int bishopTerms = 267;
constexpr int rookTerms = 271;
constexpr int tempo = 275;
constexpr int factorCount = 5;
}  // namespace endgame

// Whether an entry is one of the fixed values that set the scale of the evaluation
// (false: a starting value that the tuner may change).
bool isFixed(int index);

}  // namespace weight

// The weight vector itself (weight.cpp).
extern const std::array<double, weight::size> weights;

}  // namespace kovalt
