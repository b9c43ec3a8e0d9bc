// The match runner's figures: Elo, its interval and the SPRT log-likelihood ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "match/match.hpp"
#include "match/stats.hpp"

using namespace kovalt::match;

TEST(MatchStats, EloOfKnownScores) {
    struct Case {
        double score, elo;
    } cases[] = {{0.5, 0.0}, {0.75, 190.848501887865}, {0.25, -190.848501887865}, {0.7, 147.19071411783776},
                 {0.6, 70.43650362227247}};
    for (const Case& c : cases) {
        EXPECT_NEAR(eloFromScore(c.score), c.elo, 1e-9) << c.score;
        EXPECT_NEAR(scoreFromElo(c.elo), c.score, 1e-12) << c.score;
    }
    EXPECT_EQ(eloFromScore(1.0), INFINITY);
    EXPECT_EQ(eloFromScore(0.0), -INFINITY);
    EXPECT_FALSE(std::signbit(eloFromScore(0.5)));  // printed as +0.0, not -0.0
}

TEST(MatchStats, TallyScoreAndVariance) {
    const Tally t{60, 20, 20};
    EXPECT_EQ(t.games(), 100);
    EXPECT_DOUBLE_EQ(t.score(), 0.7);
    // (60 * 0.3^2 + 20 * 0.2^2 + 20 * 0.7^2) / 100
    EXPECT_NEAR(t.variance(), 0.16, 1e-12);
    EXPECT_DOUBLE_EQ(Tally{}.score(), 0.5);
    EXPECT_DOUBLE_EQ(Tally{}.variance(), 0.0);
}

TEST(MatchStats, IntervalOfAnEvenMatch) {
    // 30 wins, 40 draws, 30 losses: variance 0.15, half width 1.96 * sqrt(0.0015).
    const Interval i = eloInterval(Tally{30, 40, 30});
    EXPECT_NEAR(i.elo, 0.0, 1e-9);
    EXPECT_NEAR(i.low, -53.157979780053225, 1e-6);
    EXPECT_NEAR(i.high, 53.157979780053275, 1e-6);
}

TEST(MatchStats, IntervalNarrowsWithMoreGames) {
    const Interval small = eloInterval(Tally{6, 2, 2}), large = eloInterval(Tally{600, 200, 200});
    EXPECT_NEAR(small.elo, large.elo, 1e-9);
    EXPECT_LT(small.low, large.low);
    EXPECT_GT(small.high, large.high);
    EXPECT_LT(large.low, large.elo);
    EXPECT_GT(large.high, large.elo);
}

TEST(MatchStats, SprtBoundsAndLlr) {
    const Sprt s{0, 10, 0.05, 0.05};
    EXPECT_NEAR(s.lowerBound(), -2.9444389791664403, 1e-12);
    EXPECT_NEAR(s.upperBound(), 2.9444389791664403, 1e-12);
    // 100 games, mean 0.7, variance 0.16: 100 (s1 - s0)(1.4 - s0 - s1) / 0.32.
    EXPECT_NEAR(s.llr(Tally{60, 20, 20}), 1.7337133119290997, 1e-9);
    EXPECT_EQ(s.verdict(Tally{60, 20, 20}), Sprt::Verdict::running);
    EXPECT_EQ(s.verdict(Tally{600, 200, 200}), Sprt::Verdict::h1);
    EXPECT_EQ(s.verdict(Tally{200, 200, 600}), Sprt::Verdict::h0);
    // No spread, no information: every game drawn.
    EXPECT_DOUBLE_EQ(s.llr(Tally{0, 50, 0}), 0.0);
    EXPECT_EQ(s.verdict(Tally{}), Sprt::Verdict::running);
}

TEST(MatchStats, SprtIsAntisymmetricInTheHypotheses) {
    const Tally t{45, 30, 25};
    const Sprt forward{0, 5}, backward{5, 0};
    EXPECT_NEAR(forward.llr(t), -backward.llr(t), 1e-12);
}

// The games in progress when the test decides finish afterwards and may pull the ratio
// back inside the bounds; the summary still reports the decision that stopped the match.
TEST(MatchStats, SummaryKeepsTheVerdictThatStoppedTheMatch) {
    MatchOptions o;
    o.sprt = Sprt{0, 10, 0.05, 0.05};
    MatchResult r;
    r.sprtTally = {217, 170, 142};  // llr 2.9445, just past the upper bound 2.9444
    ASSERT_EQ(o.sprt->verdict(r.sprtTally), Sprt::Verdict::h1);
    r.tally = {218, 170, 143};  // two more games: llr 2.937, back below it
    ASSERT_EQ(o.sprt->verdict(r.tally), Sprt::Verdict::running);

    r.stoppedBySprt = true;
    std::ostringstream stopped;
    printSummary(o, r, stopped);
    EXPECT_NE(stopped.str().find("H1 accepted after game 529 (llr 2.94)"), std::string::npos) << stopped.str();
    EXPECT_NE(stopped.str().find("games 531:"), std::string::npos) << stopped.str();

    // A match that ended for another reason reports the final tally's state.
    r.stoppedBySprt = false;
    std::ostringstream ended;
    printSummary(o, r, ended);
    EXPECT_NE(ended.str().find("no decision"), std::string::npos) << ended.str();
}
