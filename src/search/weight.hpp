#pragma once
// The built-in weight vector of the evaluation and the layout of its 276 entries.
// The opening half comes first and the endgame half after it; every weight of an
// evaluator is derived from such a vector when the evaluator is built (eval_tables.cpp),
// and the tuner reads the layout from here too. Code elsewhere names an entry through
// this layout, never by its number.
#include <array>
#include <cstdint>

#include "board/types.hpp"

namespace kovalt {

namespace weight {

inline constexpr int size = 276;

// A weight of 1.0 is one pawn's opening material, 1600 in 1/16 centipawn.
inline constexpr double unitScale = 1600.0;
// A pawn-class scale of 1.0 adds the pawn's piece-square value once more.
inline constexpr double classScale = 1024.0;

// Rounding half away from zero: how every scaled entry becomes an integer weight.
constexpr int32_t rnd(double x) {
    if (x > 0) return static_cast<int32_t>(x + 0.5);
    if (x < 0) return static_cast<int32_t>(x - 0.5);
    return 0;
}

// Where one half of the vector keeps each group of entries. Both halves follow the same
// order; the endgame half has a kingToPawns entry after storm, five piece-square factors
// instead of eight and no development entries. Features V0..V11 are those of the piece
// influence.
struct Half {
    static constexpr int groupSize = 7;  // pawnPush[j], then V(j+1) of pawn..king by Piece
    static constexpr int groupCount = 6;
    static constexpr int classCount = 23;  // pawn classes 1..23 (class 0 has no weights)

    int base = 0;
    int material = 0;      // pawn..queen
    int bishopPair = 0;
    int pieceAdvantage = 0;
    int groups = 0;        // groupCount groups of groupSize
    int linear = 0;        // 3 pairs (slope, intercept) for V9, V10, V11
    int v7 = 0;            // pawn..king
    int v8 = 0;            // pawn..queen
    int v0 = 0;            // pawn..queen
    int shelter = 0;
    int storm = 0;
    int kingToPawns = -1;  // -1: none in this half
    int factors = 0;       // piece-square factors, in the order of the calls
    int factorCount = 0;
    int development = 0;   // single-square adjustments of the first squares
    int developmentCount = 0;
    int pawnBonus = 0;     // classCount bonuses
    int pawnScale = 0;     // classCount scales, by classScale
    int bishopTerms = 0;   // own pawns, enemy pawns, own promotion, enemy promotion
    int rookTerms = 0;     // open file, half-open file, own pawn ahead, enemy pawn ahead
    int tempo = 0;
    int end = 0;           // one past the half's last entry

    constexpr int pawnPush(int j) const { return groups + groupSize * j; }
    // The entry of feature v of a piece, or -1 where there is none: V9..V11 follow the
    // linear rule, and the king has no V0 and no V8.
    constexpr int feature(int v, int piece) const {
        if (piece < Piece::pawn || piece > Piece::king) return -1;
        if (v >= 1 && v <= groupCount) return groups + groupSize * (v - 1) + piece;
        if (v == 7) return v7 + piece - Piece::pawn;
        if (piece == Piece::king) return -1;
        if (v == 8) return v8 + piece - Piece::pawn;
        if (v == 0) return v0 + piece - Piece::pawn;
        return -1;
    }
    constexpr int slope(int k) const { return linear + 2 * k; }  // k = 0, 1, 2: V9, V10, V11
    constexpr int intercept(int k) const { return linear + 2 * k + 1; }
    constexpr int factor(int i) const { return factors + i; }
    constexpr int developmentEntry(int i) const { return development + i; }
    constexpr int bonus(int pawnClass) const { return pawnBonus + pawnClass - 1; }
    constexpr int scale(int pawnClass) const { return pawnScale + pawnClass - 1; }
    constexpr int bishopTerm(int i) const { return bishopTerms + i; }
    constexpr int rookTerm(int i) const { return rookTerms + i; }
    constexpr bool holds(int index) const { return index >= base && index < end; }
};

// The offsets of one half follow from the number of entries of each group.
constexpr Half layOut(int base, bool kingToPawns, int factorCount, int developmentCount) {
    Half h;
    int at = base;
    const auto take = [&at](int n) {
        const int first = at;
        at += n;
        return first;
    };
    h.base = base;
    h.material = take(5);
    h.bishopPair = take(1);
    h.pieceAdvantage = take(1);
    h.groups = take(Half::groupSize * Half::groupCount);
    h.linear = take(6);
    h.v7 = take(6);
    h.v8 = take(5);
    h.v0 = take(5);
    h.shelter = take(1);
    h.storm = take(1);
    if (kingToPawns) h.kingToPawns = take(1);
    h.factorCount = factorCount;
    h.factors = take(factorCount);
    h.developmentCount = developmentCount;
    h.development = take(developmentCount);
    h.pawnBonus = take(Half::classCount);
    h.pawnScale = take(Half::classCount);
    h.bishopTerms = take(4);
    h.rookTerms = take(4);
    h.tempo = take(1);
    h.end = at;
    return h;
}

// The pawns' centroid matters in the endgame only: kingToPawns has no opening entry.
inline constexpr Half opening = layOut(0, false, 8, 6);
inline constexpr Half endgame = layOut(opening.end, true, 5, 0);
static_assert(endgame.end == size, "the two halves fill the vector");

// The half an entry belongs to.
constexpr const Half& halfOf(int index) { return endgame.holds(index) ? endgame : opening; }

// The factor that turns an entry into its integer weight: classScale for the pawn-class
// scales, unitScale for the others (the slopes and the piece-square factors are used
// unscaled: they never pass through it).
constexpr double scaleOf(int index) {
    const Half& h = halfOf(index);
    return index >= h.pawnScale && index < h.pawnScale + Half::classCount ? classScale : unitScale;
}

// Whether an entry is one of the fixed values that set the scale of the evaluation
// (false: a starting value that the tuner may change).
bool isFixed(int index);

}  // namespace weight

// The weight vector itself (weight.cpp).
using WeightVector = std::array<double, weight::size>;
extern const WeightVector weights;

}  // namespace kovalt
