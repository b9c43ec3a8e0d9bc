// The match runner's command line.
#include <gtest/gtest.h>

#include <stdexcept>

#include "match/options.hpp"

using namespace kovalt::match;

// Each setting appears once. --option goes to both engines and --option1 or --option2 to one
// engine. The pairs are appended in command-line order, so the first engine keeps both Hash
// entries rather than the later one replacing the earlier.
TEST(MatchOptions, ReadsEnginesLimitsAndTests) {
    MatchOptions o;
    ASSERT_TRUE(parseArguments({"-1", "sf -x", "-2", "toga", "--option", "Hash=64", "--option1", "Hash=128",
                                "--option2", "Threads=1", "--tc", "2+0.02", "-n", "100", "-j", "3", "--sprt",
                                "0,5", "--draw", "8,10,40", "--win", "4,900", "--pgn", "out.pgn", "-q"},
                               o));
    EXPECT_EQ(o.first.command, "sf -x");
    // commandWords splits the engine command at spaces into the program and its arguments.
    EXPECT_EQ(commandWords(o.first.command), (std::vector<std::string>{"sf", "-x"}));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(o.first.options, (Pairs{{"Hash", "64"}, {"Hash", "128"}}));
    EXPECT_EQ(o.second.options, (Pairs{{"Hash", "64"}, {"Threads", "1"}}));
    EXPECT_EQ(o.tc.kind, TimeControl::Kind::clock);
    EXPECT_DOUBLE_EQ(o.tc.base, 2.0);
    EXPECT_DOUBLE_EQ(o.tc.increment, 0.02);
    EXPECT_EQ(o.tc.pgnText(), "2+0.02");
    EXPECT_EQ(o.games, 100);
    EXPECT_EQ(o.concurrency, 3);
    ASSERT_TRUE(o.sprt.has_value());
    // "0,5" gives only the two hypotheses, so alpha 0.05 is the value the parser fills in when no
    // error rates follow.
    EXPECT_DOUBLE_EQ(o.sprt->elo1, 5.0);
    EXPECT_DOUBLE_EQ(o.sprt->alpha, 0.05);
    // Of the three --draw numbers only the first and the last are checked, as drawMoves and
    // drawAfter; --win gives winScore from its second number.
    EXPECT_EQ(o.adjudication.drawMoves, 8);
    EXPECT_EQ(o.adjudication.drawAfter, 40);
    EXPECT_EQ(o.adjudication.winScore, 900);
    EXPECT_EQ(o.pgnPath, "out.pgn");
    EXPECT_TRUE(o.quiet);
}

// Each per-move limit replaces the clock. The milliseconds of --movetime are written back in
// seconds, so 250 becomes 0.25/move.
TEST(MatchOptions, FixedLimits) {
    struct Case {
        std::vector<std::string> limit;
        TimeControl::Kind kind;
        std::string pgn;
    } cases[] = {{{"--movetime", "250"}, TimeControl::Kind::movetime, "0.25/move"},
                 {{"--nodes", "5000"}, TimeControl::Kind::nodes, "5000 nodes/move"},
                 {{"--depth", "9"}, TimeControl::Kind::depth, "depth 9/move"}};
    for (const Case& c : cases) {
        MatchOptions o;
        std::vector<std::string> args{"-1", "a", "-2", "b"};
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        ASSERT_TRUE(parseArguments(args, o));
        EXPECT_EQ(o.tc.kind, c.kind);
        EXPECT_EQ(o.tc.pgnText(), c.pgn);
        EXPECT_GE(o.concurrency, 1);  // one per core by default
    }
}

// Bad input throws rather than returning false. False is kept for --help, which tells the caller
// to stop without an error.
TEST(MatchOptions, RefusesBadCommandLines) {
    const std::vector<std::vector<std::string>> bad = {
        {"-1", "a"},                                      // one engine
        {"-1", "a", "-2", "b", "--tc", "0+1"},            // no base time
        {"-1", "a", "-2", "b", "--sprt", "0"},            // one bound
        {"-1", "a", "-2", "b", "--sprt", "5,5"},          // equal hypotheses
        {"-1", "a", "-2", "b", "--option", "Hash"},       // no value
        {"-1", "a", "-2", "b", "-j", "0"},
        {"-1", "a", "-2", "b", "--nodes", "0"},
        {"-1", "a", "-2", "b", "--frobnicate"},
        {"-1", "a", "-2"},                                // missing value
    };
    for (const auto& args : bad) {
        MatchOptions o;
        // Streaming args.back() names the failing case in the failure message.
        EXPECT_ANY_THROW(parseArguments(args, o)) << args.back();
    }
    MatchOptions o;
    EXPECT_FALSE(parseArguments({"--help"}, o));
}
