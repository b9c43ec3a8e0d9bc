/*
 * Builds the engine's evaluator from a candidate weight vector and wraps it as the tuner's scorer.
 * Each scorer call builds its own evaluator and board and keeps nothing across calls; it scores
 * samples begin to end into out, turned to white's view.
 */
#include "tune/evaluator.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "board/board.hpp"
#include "search/eval.hpp"
#include "search/weight.hpp"

namespace kovalt::tune {

namespace {

constexpr uint64_t smallTable = 65538;  // a one-megabyte table: a 2048-entry pawn cache

}  // namespace

std::unique_ptr<Eval> evaluatorFor(const std::vector<double>& weights) {
    WeightVector vector;
    if (weights.size() != vector.size())
        throw std::invalid_argument("a weight vector of " + std::to_string(weights.size()) + " entries, not " +
                                    std::to_string(vector.size()));
    std::copy(weights.begin(), weights.end(), vector.begin());
    return std::make_unique<Eval>(smallTable, vector);
}

Scorer staticEvalScorer(const std::vector<Sample>& samples) {
    return [&samples](const std::vector<double>& weights, size_t begin, size_t end, double* out) {
        const std::unique_ptr<Eval> eval = evaluatorFor(weights);
        auto board = std::make_unique<Board>();
        for (size_t i = begin; i < end; ++i) {
            board->set(samples[i].fen);
            eval->set(*board);
            // With the full window the evaluation never stops at a bound; its score is from the
            // side to move's view.
            const int score = (*eval)(*board, -fullWindow, fullWindow);
            out[i - begin] = board->player == Color::white ? score : -score;
        }
    };
}

}  // namespace kovalt::tune
