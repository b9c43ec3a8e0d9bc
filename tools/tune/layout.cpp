/*
 * Maps the flat weight vector for the tuner. freeWeights lists the entries the weight header does
 * not fix. weightName finds an entry's section by testing its index against the ascending section
 * starts of its phase half. snapWeight and weightStep take the entry's grid and step from its
 * scale.
 */
#include "tune/layout.hpp"

#include "search/weight.hpp"

namespace kovalt::tune {

namespace {

constexpr const char* pieceNames[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

bool isClassScale(int i) { return weight::scaleOf(i) == weight::classScale; }

}  // namespace

std::vector<size_t> freeWeights() {
    std::vector<size_t> out;
    for (int i = 0; i < weight::size; ++i)
        if (!weight::isFixed(i)) out.push_back(static_cast<size_t>(i));
    return out;
}

std::string weightName(size_t index) {
    const int i = static_cast<int>(index);
    const weight::Half& h = weight::halfOf(i);
    const std::string phase = weight::endgame.holds(i) ? "eg " : "op ";
    const auto n = [](int k) { return std::to_string(k); };
    // The half's bounds ascend, so the first bound above i picks the section; i - h.base selects
    // one of the seven group names.
    if (i < h.groups) {
        constexpr const char* names[7] = {"material pawn", "material knight", "material bishop", "material rook",
                                          "material queen", "bishop pair", "piece advantage"};
        return phase + names[i - h.base];
    }
    if (i < h.linear) {
        // Within each group of this section, k 0 names the push of group j, and any other k names
        // the piece pieceNames[k-1] of "V(j+1)".
        const int j = (i - h.groups) / weight::Half::groupSize, k = (i - h.groups) % weight::Half::groupSize;
        if (k == 0) return phase + "pawn push " + n(j);
        return phase + "V" + n(j + 1) + " " + pieceNames[k - 1];
    }
    if (i < h.v7) return phase + "linear " + n(i - h.linear);
    if (i < h.v8) return phase + "V7 " + pieceNames[i - h.v7];
    if (i < h.v0) return phase + "V8 " + pieceNames[i - h.v8];
    if (i < h.shelter) return phase + "V0 " + pieceNames[i - h.v0];
    if (i < h.factors) return phase + "king safety " + n(i - h.shelter);
    if (i < h.development) return phase + "square factor " + n(i - h.factors);
    if (i < h.pawnBonus) return phase + "development " + n(i - h.development);
    if (i < h.pawnScale) return phase + "class " + n(i - h.pawnBonus + 1) + " bonus";
    if (i < h.bishopTerms) return phase + "class " + n(i - h.pawnScale + 1) + " scale";
    if (i < h.rookTerms) return phase + "bishop " + n(i - h.bishopTerms);
    if (i < h.tempo) return phase + "rook " + n(i - h.rookTerms);
    return phase + "tempo";
}

double snapWeight(size_t index, double w) {
    const double unit = weight::scaleOf(static_cast<int>(index));
    // Scales to whole units, rounds with weight::rnd and scales back, so the result lies on the
    // entry's grid.
    return weight::rnd(w * unit) / unit;
}

double weightStep(size_t index) {
    // The pawn-class scales step by 1/64 of a unit; every other entry steps by 16 units of
    // weight::unitScale.
    if (isClassScale(static_cast<int>(index))) return 1.0 / 64;
    return 16.0 / weight::unitScale;  // one centipawn: 16 sixteenths of a centipawn
}

}  // namespace kovalt::tune
