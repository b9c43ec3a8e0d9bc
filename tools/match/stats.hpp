#pragma once
// Match statistics: the Elo difference of a score with its 95% interval, and the
// log-likelihood ratio of a sequential probability ratio test between two Elo
// hypotheses. Elo here is the logistic scale: expected score 1 / (1 + 10^(-elo/400)).
#include <cstdint>

namespace kovalt::match {

// Wins, draws and losses, seen from the first engine.
struct Tally {
    int64_t wins = 0, draws = 0, losses = 0;

    int64_t games() const { return wins + draws + losses; }
    // Points per game: a win 1, a draw 0.5; 0.5 before any game.
    double score() const;
    // Variance of one game's points around the mean score.
    double variance() const;
};

// The Elo difference for an expected score; +-infinity at 1 and 0.
double eloFromScore(double score);
// The expected score for an Elo difference.
double scoreFromElo(double elo);

struct Interval {
    double elo = 0, low = 0, high = 0;  // the estimate and the 95% bounds
};
// Normal approximation of the mean score, bounds carried over to Elo.
Interval eloInterval(const Tally& tally);

// Test of H0: elo = elo0 against H1: elo = elo1 with error rates alpha and beta.
struct Sprt {
    double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;

    double lowerBound() const;  // accept H0 at or below it
    double upperBound() const;  // accept H1 at or above it
    // Log-likelihood ratio of the tally (normal approximation of the trinomial);
    // 0 while the games show no spread.
    double llr(const Tally& tally) const;
    enum class Verdict { running, h0, h1 };
    Verdict verdict(const Tally& tally) const;
};

}  // namespace kovalt::match
