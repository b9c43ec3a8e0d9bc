/*
 * Describes the 276-entry weight vector through one table of group offsets per half and answers
 * the tuner's questions about each entry. makeFixed marks the fixed entries once; fixedWeights
 * keeps that result, and freeWeights lists the entries left unmarked. weightName finds an entry's
 * group by testing the group starts in ascending order. snapWeight and weightStep use 1/1024 as
 * the unit for the pawn-class scales and 1/1600 for every other entry.
 */
#include "tune/layout.hpp"

#include <cmath>

namespace kovalt::tune {

namespace {

constexpr size_t endgameStart = 142;
constexpr const char* pieceNames[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

// Where the two halves keep each group; the endgame half inserts kingToPawns after
// storm and has five piece-square factors and no development entries.
struct Half {
    size_t start;          // 0 or 142
    size_t linear;         // slopes and intercepts
    size_t v7, v8, v0;
    size_t shelter;        // shelter, storm (and kingToPawns in the endgame)
    size_t factors, factorCount;
    size_t development, developmentCount;
    size_t classBonus, classScale;
    size_t bishop, rook, tempo;
};
// For the opening half: linear 49 to 54, V7 55 to 60, V8 61 to 65, V0 66 to 70, king safety 71 and
// 72, square factors 73 to 80, development 81 to 86, class bonuses 87 to 109, class scales 110 to
// 132, bishop 133 to 136, rook 137 to 140 and tempo 141. In the endgame half, development is empty
// and starts where the class bonuses start (221).
constexpr Half halves[2] = {
    {0, 49, 55, 61, 66, 71, 73, 8, 81, 6, 87, 110, 133, 137, 141},
    {142, 191, 197, 203, 208, 213, 216, 5, 221, 0, 221, 244, 267, 271, 275},
};

// Pawn classes whose weights are fixed: the four passed-pawn classes 8 to 11.
bool fixedClass(size_t c) { return c >= 8 && c <= 11; }

std::array<bool, weightCount> makeFixed() {
    std::array<bool, weightCount> fixed{};
    for (const Half& h : halves) {
        // Entries start to start+6 hold the five materials, the bishop pair and the piece
        // advantage.
        for (size_t i = 0; i <= 6; ++i) fixed[h.start + i] = true;  // material, bishop pair, piece advantage
        for (size_t j = 0; j < 6; ++j) {
            const size_t group = h.start + 7 + 7 * j;
            fixed[group] = true;      // pawn push j
            fixed[group + 2] = true;  // knight V(j+1)
            fixed[group + 6] = true;  // king V(j+1)
        }
        for (size_t i = 0; i < 6; ++i) fixed[h.linear + i] = true;
        fixed[h.v7 + 1] = fixed[h.v7 + 5] = true;  // knight and king V7
        fixed[h.v8 + 1] = true;                     // knight V8
        fixed[h.v0 + 1] = true;                     // knight V0
        // Every entry from shelter up to the factors is fixed: two in the opening, three in the
        // endgame.
        for (size_t i = h.shelter; i < h.factors; ++i) fixed[i] = true;
        for (size_t i = 0; i < h.factorCount; ++i) fixed[h.factors + i] = true;
        for (size_t i = 0; i < h.developmentCount; ++i) fixed[h.development + i] = true;
        for (size_t c = 1; c <= 23; ++c)
            if (fixedClass(c)) fixed[h.classBonus + c - 1] = fixed[h.classScale + c - 1] = true;
        // Bishop, rook and tempo entries run from h.bishop to h.tempo inclusive and are all fixed.
        for (size_t i = h.bishop; i <= h.tempo; ++i) fixed[i] = true;
    }
    return fixed;
}

}  // namespace

const std::array<bool, weightCount>& fixedWeights() {
    // A function-local static is built on first use, and C++ makes that initialization
    // thread-safe.
    static const std::array<bool, weightCount> fixed = makeFixed();
    return fixed;
}

std::vector<size_t> freeWeights() {
    std::vector<size_t> out;
    for (size_t i = 0; i < weightCount; ++i)
        if (!fixedWeights()[i]) out.push_back(i);
    return out;
}

// Example: index 30 gives j=3 and k=2, so it reads "op V4 knight".
std::string weightName(size_t index) {
    const Half& h = halves[index >= endgameStart ? 1 : 0];
    const std::string phase = index >= endgameStart ? "eg " : "op ";
    const size_t i = index;
    if (i < h.start + 7) {
        constexpr const char* names[7] = {"material pawn", "material knight", "material bishop", "material rook",
                                          "material queen", "bishop pair", "piece advantage"};
        return phase + names[i - h.start];
    }
    if (i < h.linear) {
        const size_t j = (i - h.start - 7) / 7, k = (i - h.start - 7) % 7;
        if (k == 0) return phase + "pawn push " + std::to_string(j);
        return phase + "V" + std::to_string(j + 1) + " " + pieceNames[k - 1];
    }
    if (i < h.v7) return phase + "linear " + std::to_string(i - h.linear);
    if (i < h.v8) return phase + "V7 " + pieceNames[i - h.v7];
    if (i < h.v0) return phase + "V8 " + pieceNames[i - h.v8];
    if (i < h.shelter) return phase + "V0 " + pieceNames[i - h.v0];
    if (i < h.factors) return phase + "king safety " + std::to_string(i - h.shelter);
    if (i < h.factors + h.factorCount) return phase + "square factor " + std::to_string(i - h.factors);
    // In the endgame, factors plus factorCount equals classBonus, so this branch never matches
    // there.
    if (i < h.classBonus) return phase + "development " + std::to_string(i - h.development);
    if (i < h.classScale) return phase + "class " + std::to_string(i - h.classBonus + 1) + " bonus";
    if (i < h.bishop) return phase + "class " + std::to_string(i - h.classScale + 1) + " scale";
    if (i < h.rook) return phase + "bishop " + std::to_string(i - h.bishop);
    if (i < h.tempo) return phase + "rook " + std::to_string(i - h.rook);
    return phase + "tempo";
}

double snapWeight(size_t index, double w) {
    const Half& h = halves[index >= endgameStart ? 1 : 0];
    // Example: a class-scale w of 0.3 gives x=307.2, which rounds to 307 and returns 307/1024,
    // about 0.2998.
    const double unit = index >= h.classScale && index < h.bishop ? 1024.0 : 1600.0;
    const double x = w * unit;
    const double whole = x > 0 ? std::floor(x + 0.5) : x < 0 ? std::ceil(x - 0.5) : 0.0;
    return whole / unit;
}

double weightStep(size_t index) {
    const Half& h = halves[index >= endgameStart ? 1 : 0];
    // A step of 1/64 is 16 units of 1/1024, the same count of units as the 16/1600 step below.
    if (index >= h.classScale && index < h.bishop) return 1.0 / 64;
    return 16.0 / 1600;  // one centipawn: the vector's unit is 1600 sixteenths of a centipawn
}

}  // namespace kovalt::tune
