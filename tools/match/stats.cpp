/*
 * Turns a win/draw/loss tally into a mean score, a per-game variance and an Elo estimate with a
 * 95% interval, and runs an SPRT on it. Elo conversions use the logistic curve in both directions.
 * The interval takes the normal spread of the mean score and maps both ends through eloFromScore.
 * The SPRT log-likelihood ratio is compared with Wald's bounds from alpha and beta.
 */
#include "match/stats.hpp"

#include <cmath>
#include <limits>

namespace kovalt::match {

namespace {
constexpr double z95 = 1.959963984540054;  // two-sided 95% quantile of the normal law
}

double Tally::score() const {
    const int64_t n = games();
    // 3 wins, 2 draws and 5 losses give (3 + 1) / 10 = 0.4.
    return n == 0 ? 0.5 : (static_cast<double>(wins) + 0.5 * static_cast<double>(draws)) / static_cast<double>(n);
}

double Tally::variance() const {
    const int64_t n = games();
    if (n == 0) return 0;
    const double mean = score();
    const double w = static_cast<double>(wins), d = static_cast<double>(draws), l = static_cast<double>(losses);
    // The population variance of per-game points: one win and one loss give a mean of 0.5 and
    // (0.25 + 0.25) / 2 = 0.25.
    return (w * (1 - mean) * (1 - mean) + d * (0.5 - mean) * (0.5 - mean) + l * mean * mean) /
           static_cast<double>(n);
}

double eloFromScore(double score) {
    if (score <= 0) return -std::numeric_limits<double>::infinity();
    if (score >= 1) return std::numeric_limits<double>::infinity();
    // A score of 0.76 gives -400 * log10(0.3158), which is about +200 Elo.
    return -400.0 * std::log10(1.0 / score - 1.0) + 0.0;  // + 0.0: no "-0" for an even score
}

double scoreFromElo(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

Interval eloInterval(const Tally& tally) {
    const double mean = tally.score();
    const int64_t n = tally.games();
    // The spread is in score units, so a bound reaching 0 or 1 becomes an infinite Elo.
    const double spread = n == 0 ? 0 : z95 * std::sqrt(tally.variance() / static_cast<double>(n));
    return {eloFromScore(mean), eloFromScore(mean - spread), eloFromScore(mean + spread)};
}

// With alpha = beta = 0.05 the bounds are about -2.944 and +2.944.
double Sprt::lowerBound() const { return std::log(beta / (1 - alpha)); }
double Sprt::upperBound() const { return std::log((1 - beta) / alpha); }

double Sprt::llr(const Tally& tally) const {
    const double variance = tally.variance();
    // No games, or games that all end alike, give 0, which lies between the default bounds, so the
    // verdict stays running.
    if (variance <= 0) return 0;
    const double s0 = scoreFromElo(elo0), s1 = scoreFromElo(elo1);
    const double n = static_cast<double>(tally.games());
    return n * (s1 - s0) * (2 * tally.score() - s0 - s1) / (2 * variance);
}

Sprt::Verdict Sprt::verdict(const Tally& tally) const {
    const double r = llr(tally);
    if (r >= upperBound()) return Verdict::h1;
    if (r <= lowerBound()) return Verdict::h0;
    return Verdict::running;
}

}  // namespace kovalt::match
