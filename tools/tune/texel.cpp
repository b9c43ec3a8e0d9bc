/*
 * Builds each sample's label once in the constructor, then scores the samples under a weight
 * vector by splitting them into contiguous ranges, one thread each. The error is the mean squared
 * gap between label and logistic of score. fitK reuses one scoring for every trial k, since the
 * scores do not depend on k. descend changes one free weight at a time and keeps a step only when
 * the error plus the l2 price falls, with every bound and price measured from a fixed origin.
 */
#include "tune/texel.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <thread>

namespace kovalt::tune {

// Score 0 gives 0.5 at any k; score 400 with k = 1 gives 1 / (1 + 10^-1), about 0.909.
double logistic(double score, double k) { return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)); }

Texel::Texel(const std::vector<Sample>& samples, Scorer scorer, TexelOptions options)
    : samples_(samples), scorer_(std::move(scorer)), options_(options) {
    labels_.reserve(samples.size());
    for (const Sample& s : samples) {
        // A sample with no search score falls back to its result, so its label is the result
        // whatever lambda is; a search score always goes through k = 1, not the fitted K.
        const double searched = s.hasScore ? logistic(s.score, 1.0) : s.result;
        labels_.push_back(options_.lambda * s.result + (1 - options_.lambda) * searched);
    }
}

void Texel::scores(const std::vector<double>& weights, std::vector<double>& out) const {
    out.resize(samples_.size());
    const size_t n = samples_.size();
    const size_t threads = static_cast<size_t>(std::max(1, options_.threads));
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) {
        // With n = 10 and 4 threads the ranges are [0,2), [2,5), [5,7) and [7,10); when threads
        // exceed n, the empty ranges start no thread.
        const size_t begin = n * t / threads, end = n * (t + 1) / threads;
        // The output is resized before any thread starts, so each thread writes its own disjoint
        // slice of a buffer that does not move.
        if (begin < end) pool.emplace_back([&, begin, end] { scorer_(weights, begin, end, out.data() + begin); });
    }
    for (auto& th : pool) th.join();
}

double Texel::error(const std::vector<double>& weights, double k) const {
    std::vector<double> s;
    scores(weights, s);
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double d = labels_[i] - logistic(s[i], k);
        sum += d * d;
    }
    // An empty sample set gives 0 rather than dividing by zero.
    return s.empty() ? 0 : sum / static_cast<double>(s.size());
}

double Texel::fitK(const std::vector<double>& weights, double lo, double hi) const {
    std::vector<double> s;
    scores(weights, s);  // the scores do not depend on k: compute them once
    const auto err = [&](double k) {
        double sum = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double d = labels_[i] - logistic(s[i], k);
            sum += d * d;
        }
        return sum;
    };
    // Golden-section search: each step shrinks the bracket by this ratio (about 0.618) and reuses
    // one of the two inner points. From [0.1, 4.0] the first points are about 1.59 and 2.51. It
    // finds the least error only when the error has a single minimum in the bracket.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = lo, b = hi;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = err(c), fd = err(d);
    // Narrowing 3.9 down to 1e-4 takes about 22 iterations.
    while (b - a > 1e-4) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = err(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = err(d);
        }
    }
    return (a + b) / 2;
}

double Texel::price(const std::vector<double>& weights, const std::vector<double>& origin,
                    const std::vector<size_t>& indices, const std::vector<double>& steps) const {
    double sum = 0;
    for (size_t j = 0; j < indices.size(); ++j) {
        // Distance is counted in steps, so indices and steps are parallel: a weight with step 5
        // moved by 15 costs l2 * 9.
        const double d = (weights[indices[j]] - origin[indices[j]]) / steps[j];
        sum += d * d;
    }
    return options_.l2 * sum;
}

double Texel::descend(std::vector<double>& weights, const std::vector<size_t>& indices,
                      const std::vector<double>& steps, double k, std::ostream& log,
                      const std::vector<double>& originIn) const {
    const auto start = std::chrono::steady_clock::now();
    const auto outOfTime = [&] {
        return options_.seconds > 0 &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > options_.seconds;
    };
    // A copy, so the bounds stay fixed while the weights move.
    const std::vector<double> origin = originIn.empty() ? weights : originIn;
    double best = error(weights, k) + price(weights, origin, indices, steps);
    log << "start error " << best << std::endl;
    for (int pass = 1; pass <= options_.passes && !outOfTime(); ++pass) {
        int changed = 0;
        for (size_t j = 0; j < indices.size() && !outOfTime(); ++j) {
            const size_t i = indices[j];
            // The small slack keeps rounding from the repeated additions from blocking the last
            // allowed step; maxSteps 30 with step 5 allows up to 150.
            const double limit = options_.maxSteps * steps[j] * (1 + 1e-9);
            // The downward direction is tried only when no upward step was kept.
            for (const double direction : {1.0, -1.0}) {
                int moved = 0;
                // Keep stepping while the error falls, within the limits.
                while (moved < options_.stepsPerPass) {
                    const double trial = weights[i] + direction * steps[j];
                    if (std::fabs(trial - origin[i]) > limit) break;
                    const double previous = weights[i];
                    weights[i] = trial;
                    const double e = error(weights, k) + price(weights, origin, indices, steps);
                    // A tie counts as no gain, so equal error never moves a weight; the old value
                    // is restored.
                    if (e >= best) {
                        weights[i] = previous;
                        break;
                    }
                    best = e;
                    ++moved;
                }
                if (moved > 0) {
                    ++changed;
                    break;
                }
            }
        }
        log << "pass " << pass << ": error " << best << ", " << changed << " weights moved" << std::endl;
        // A pass that moves nothing ends the descent; a pass can also end part way through when
        // the time runs out.
        if (changed == 0) break;
    }
    return best;
}

}  // namespace kovalt::tune
