/*
 * Turns a tuner weight vector into a working evaluator and scores samples with it.
 * applyFreeWeights calls applyHalf once for the opening half and once for the endgame half of each
 * feature's Value, writing only entries not marked in fixedWeights(), so the fixed ones keep the
 * values the Eval was built with. It then clears the pawn cache. staticEvalScorer returns a Scorer
 * that builds its own Eval and Board on each call and fills out[0..end-begin) for samples [begin,
 * end).
 */
#include "tune/evaluator.hpp"

#include <memory>

#include "board/board.hpp"
#include "search/eval.hpp"

namespace kovalt::tune {

namespace {

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3, 2.4 gives 2.
int32_t rnd(double x) {
    if (x > 0) return static_cast<int32_t>(x + 0.5);
    if (x < 0) return static_cast<int32_t>(x - 0.5);
    return 0;
}

constexpr double unitScale = 1600.0;   // a weight of 1.0 is a pawn's opening material
constexpr double classScale = 1024.0;  // pawn-class scales
constexpr uint64_t smallTable = 65538;  // a one-megabyte table: a small pawn cache
constexpr int wide = 30000;             // a window no score leaves: always the full evaluation

using Half = int32_t Value::*;

// The offsets base, v7, v8, v0, bonus and scale are the starts of the groups in the vector's
// layout; within a group, each piece is at its Piece value less one.
void applyHalf(Eval& e, const std::vector<double>& w, size_t base, size_t v7, size_t v8, size_t v0, size_t bonus,
               size_t scale, Half h) {
    const auto free = [](size_t i) { return !fixedWeights()[i]; };
    const auto set = [&](Value& v, size_t i, double unit) {
        if (free(i)) v.*h = rnd(w[i] * unit);
    };
    // Features V1 to V6 sit in blocks of seven after the seven material entries: the block of
    // feature j+1 starts at base+7+7j, its first slot is the pawn push and the pieces follow. For
    // j=2 and a bishop, that is index base+7+14 plus the bishop's offset.
    for (size_t j = 0; j < 6; ++j)
        for (size_t p = Piece::pawn; p <= Piece::king; ++p) set(e.pieceWeights[p][j + 1], base + 7 + 7 * j + p, unitScale);
    for (size_t p = Piece::pawn; p <= Piece::king; ++p) set(e.pieceWeights[p][7], v7 + p - 1, unitScale);
    for (size_t p = Piece::pawn; p <= Piece::queen; ++p) {
        set(e.pieceWeights[p][8], v8 + p - 1, unitScale);
        set(e.pieceWeights[p][0], v0 + p - 1, unitScale);
    }
    // Pawn classes 1 to 23 take one bonus and one scale each from consecutive entries; class 0 is
    // never written. Scales use the 1024 unit, so a weight of 0.5 becomes 512.
    for (size_t c = 1; c < 24; ++c) {
        set(e.pawnTable[c].bonus, bonus + c - 1, unitScale);
        set(e.pawnTable[c].scale, scale + c - 1, classScale);
    }
}

}  // namespace

void applyFreeWeights(Eval& eval, const std::vector<double>& weights) {
    applyHalf(eval, weights, 0, 55, 61, 66, 87, 110, &Value::opening);
    applyHalf(eval, weights, 142, 197, 203, 208, 221, 244, &Value::endgame);
    eval.clearCache();  // cached pawn structures were scored with the old weights
}

Scorer staticEvalScorer(const std::vector<Sample>& samples) {
    // The lambda holds samples by reference, so the vector must outlive the Scorer.
    return [&samples](const std::vector<double>& weights, size_t begin, size_t end, double* out) {
        auto eval = std::make_unique<Eval>(smallTable);
        applyFreeWeights(*eval, weights);
        auto board = std::make_unique<Board>();
        for (size_t i = begin; i < end; ++i) {
            board->set(samples[i].fen);
            eval->set(*board);
            // The score is from the side to move, so for black it is negated to give white's view.
            const int score = (*eval)(*board, -wide, wide);
            out[i - begin] = board->player == Color::white ? score : -score;
        }
    };
}

}  // namespace kovalt::tune
