#pragma once
// Fitting evaluation weights to game results: the squared error between each
// position's label and a logistic function of its score, minimised over the free
// weights by coordinate descent, after the logistic scale K has been fitted to the
// starting weights.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <vector>

#include "tune/dataset.hpp"

namespace kovalt::tune {

// Scores of the samples [begin, end) under the weights, white's view, centipawns,
// written to out[0 .. end - begin). Called from several threads at once, each with
// its own range.
using Scorer = std::function<void(const std::vector<double>& weights, size_t begin, size_t end, double* out)>;

// 1 / (1 + 10^(-K score / 400)).
double logistic(double score, double k);

struct TexelOptions {
    double lambda = 1.0;  // label = lambda * result + (1 - lambda) * logistic(search score, 1)
    int threads = 4;
    int passes = 10;      // coordinate-descent passes over the free weights at most
    double seconds = 0;   // stop after this much time (0: no limit)
    // A weight moves at most this many steps in one pass, and at most maxSteps from
    // its starting value in all: rare features cannot run away on a few positions.
    int stepsPerPass = 4;
    int maxSteps = 30;
    // The price of moving a weight away from its starting value, added to the error:
    // l2 times the squared distance in steps, summed over the moved weights. It keeps
    // weights that the data hardly constrain near where they began.
    double l2 = 0;
};

class Texel {
public:
    Texel(const std::vector<Sample>& samples, Scorer scorer, TexelOptions options);

    // The mean squared error of the weights at scale k.
    double error(const std::vector<double>& weights, double k) const;
    // The k in [lo, hi] with the least error (golden-section search).
    double fitK(const std::vector<double>& weights, double lo = 0.1, double hi = 4.0) const;
    // Coordinate descent over the given indices with the given steps; returns the best
    // error (with the l2 price) and leaves the best weights in `weights`. The bounds and
    // the price count from `origin` (the weights at entry when empty). Reports each
    // pass on `log`.
    double descend(std::vector<double>& weights, const std::vector<size_t>& indices,
                   const std::vector<double>& steps, double k, std::ostream& log,
                   const std::vector<double>& origin = {}) const;
    // The l2 price of the weights' distance from the origin.
    double price(const std::vector<double>& weights, const std::vector<double>& origin,
                 const std::vector<size_t>& indices, const std::vector<double>& steps) const;

    const std::vector<double>& labels() const { return labels_; }

private:
    void scores(const std::vector<double>& weights, std::vector<double>& out) const;

    const std::vector<Sample>& samples_;
    Scorer scorer_;
    TexelOptions options_;
    std::vector<double> labels_;
};

}  // namespace kovalt::tune
