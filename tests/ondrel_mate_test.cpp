// "go mate N" through the real engine: it answers with the first move of a mate in N
// moves or fewer, and nothing but such a mate, "stop" or a limit given in the same "go"
// ends it. Through pipes, with a time-out on every read; every "go mate" that might
// not end by itself is followed by "stop" when its answer does not come.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "info_report.hpp"
#include "ondrel_helpers.hpp"
#include "session.hpp"
#include "util/words.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// Generous: a hang fails the test, nothing here is timed. The mates below take the
// engine a few hundredths of a second.
constexpr Millis answerTime = slowdown * 30000ms;
// Long enough to tell a search that goes on from one that gave up: the engine before
// this rule answered each "go mate" below within a few milliseconds.
constexpr Millis stillSearching = 300ms;

// Black mates in three with a quiet rook or queen move (h8g8 or h4g4; stockfish finds
// no mate in two); the engine once answered "go mate 3" here with a move that was no
// mate.
const std::string quietMateInThree = "r3k2r/1b1n1p1p/p7/1pp5/3bP2q/BP3p2/P1QP1PPP/2R2RK1 b kq - 6 19";
// The same after h8g8: White, to move, is mated in two and has no mate of its own.
const std::string matedInTwo = "r3k1r1/1b1n1p1p/p7/1pp5/3bP2q/BP3p2/P1QP1PPP/2R2RK1 w q - 7 20";

bool legalIn(const std::string& fen, const std::string& move) {
    Board board;
    board.set(fen);
    const Move m = fromPan(move);
    return m != 0 && board.isLegal(m);
}

// Sends the "go" and reads up to its answer; a search still running at the time-out
// gets "stop" (no "go" is left without an end) and the read fails.
Session::Lines answerOf(Session& engine, const std::string& fen, const std::string& go) {
    engine.send("ucinewgame");
    engine.send("position fen " + fen);
    engine.send(go);
    auto answer = engine.readUntilPrefix("bestmove", answerTime);
    if (!answer.found) {
        engine.send("stop");
        engine.readUntilPrefix("bestmove", answerTime);
    }
    return answer;
}

}  // namespace

// Each mate was checked with stockfish: its "go mate N" finds it, and no shorter one
// exists. The answer is the first move of the reported line, which mates in N or fewer,
// also with a helper thread and with several lines (line 1 holds the mate).
TEST(OndrelMate, GoMateAnswersTheFirstMoveOfAMate) {
    struct Case {
        std::string fen;
        int n;                      // "go mate n"
        std::set<std::string> keys;  // every first move of a mate in n or fewer
        int threads = 1;
        int multiPv = 1;
    };
    const std::vector<Case> cases{
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, {"d1d8"}},   // back rank
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2, {"a1a6"}},       // a quiet rook sacrifice
        {"8/8/8/6K1/8/8/1Q6/4k3 w - - 0 1", 3, {"g5g4", "g5f4"}},  // the king steps up first
        {quietMateInThree, 3, {"h8g8", "h4g4"}},
        // A quiet rook lift, mate in four.
        {"3rr1k1/p4pb1/1P5p/2p5/2P1N3/RQ1p1qPK/1P2pP2/4R3 b - - 0 25", 4, {"e8e5"}},
        // A count above the mate's length: the shorter mate answers it.
        {"8/8/8/6K1/8/8/1Q6/4k3 w - - 0 1", 6, {"g5g4", "g5f4"}},
        {quietMateInThree, 3, {"h8g8", "h4g4"}, 2, 1},
        {quietMateInThree, 3, {"h8g8", "h4g4"}, 1, 3},
        {"8/8/8/6K1/8/8/1Q6/4k3 w - - 0 1", 3, {"g5g4", "g5f4"}, 2, 3},
    };
    Session engine(ondrel());
    for (const Case& c : cases) {
        const std::string go = "go mate " + std::to_string(c.n);
        SCOPED_TRACE(c.fen + ", " + go + ", Threads " + std::to_string(c.threads) + ", MultiPV " +
                     std::to_string(c.multiPv));
        engine.send("setoption name Threads value " + std::to_string(c.threads));
        engine.send("setoption name MultiPV value " + std::to_string(c.multiPv));
        const auto answer = answerOf(engine, c.fen, go);
        ASSERT_TRUE(answer.found) << "no answer by itself";
        const std::string best = bestOf(answer.last());
        EXPECT_TRUE(c.keys.count(best)) << answer.last();
        const auto report = lastReport(answer.lines);
        ASSERT_FALSE(report.empty());
        const auto mate = Engine::mateDistance(report[0].score);
        ASSERT_TRUE(mate.has_value()) << "line 1 holds no mate";
        EXPECT_GE(*mate, 1);
        EXPECT_LE(*mate, c.n);
        ASSERT_GT(report[0].pv.n, 0);
        EXPECT_EQ(toPan(report[0].pv.move[0]), best);
    }
    engine.send("setoption name Threads value 1");
    engine.send("setoption name MultiPV value 1");
    quit(engine);
}

// The mate pass searches every check to the full depth and ends no node on a table
// score that is no mate (the ordinary search's, which does not look for mates). Here
// the mates are found within half a million nodes; without those two rules the
// engine needed 1.07 to 1.65 million for each (and gave the node limit's answer, no
// mate). Each mate was checked with stockfish as above.
TEST(OndrelMate, TheMatePassFindsMatesThatChecksAndTheTableHid) {
    struct Case {
        std::string fen;
        int n;
        std::set<std::string> keys;
    };
    const std::vector<Case> cases{
        {"8/8/8/1k6/8/2Q3K1/2B5/8 w - - 0 1", 4, {"c2d3"}},
        {"8/p1K3P1/4R3/R1p5/8/2p2k1P/8/5r1b w - - 0 1", 5, {"g7g8q"}},
        {"1k5r/ppp4p/5p2/5np1/1P6/PBpb1PBK/1b5P/5r2 b - - 0 1", 5, {"f1g1", "h7h5", "f5h4"}},
    };
    constexpr int nodeLimit = 500000;
    Session engine(ondrel());
    for (const Case& c : cases) {
        const std::string go = "go mate " + std::to_string(c.n) + " nodes " + std::to_string(nodeLimit);
        SCOPED_TRACE(c.fen + ", " + go);
        const auto answer = answerOf(engine, c.fen, go);
        ASSERT_TRUE(answer.found);
        const auto report = lastReport(answer.lines);
        ASSERT_FALSE(report.empty());
        const auto mate = Engine::mateDistance(report[0].score);
        ASSERT_TRUE(mate.has_value()) << "no mate within the node limit";
        EXPECT_GE(*mate, 1);
        EXPECT_LE(*mate, c.n);
        EXPECT_TRUE(c.keys.count(bestOf(answer.last()))) << answer.last();
    }
    quit(engine);
}

// A longer mate than the count, or a mate against the side to move, ends nothing: the
// search goes on until "stop".
TEST(OndrelMate, OnlyTheMateAskedForEndsTheSearch) {
    struct Case {
        std::string fen;
        std::string go;
    };
    const std::vector<Case> cases{
        {quietMateInThree, "go mate 1"},
        {quietMateInThree, "go mate 2"},
        {matedInTwo, "go mate 3"},
    };
    Session engine(ondrel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen + ", " + c.go);
        engine.send("ucinewgame");
        engine.send("position fen " + c.fen);
        engine.send(c.go);
        if (c.fen == matedInTwo) {
            // The search must first have seen the mate against it (how soon depends on
            // the machine), and go on past it.
            const auto seen = engine.readUntil(
                [](const std::string& l) {
                    return startsWith(l, "bestmove") || (startsWith(l, "info depth ") && l.find(" score mate -2 ") != std::string::npos);
                },
                answerTime);
            ASSERT_TRUE(seen.found) << "no report of the mate against the side to move";
            EXPECT_FALSE(startsWith(seen.last(), "bestmove")) << "answered before the mate showed: " << seen.last();
        }
        const auto early = engine.readUntilPrefix("bestmove", stillSearching);
        engine.send("stop");
        EXPECT_FALSE(early.found) << "answered by itself";
        const auto answer = early.found ? early : engine.readUntilPrefix("bestmove", slowdown * promptly);
        ASSERT_TRUE(answer.found);
        EXPECT_TRUE(legalIn(c.fen, bestOf(answer.last()))) << answer.last();
        engine.send("isready");
        EXPECT_TRUE(engine.readUntil([](const std::string& l) { return l == "readyok"; }, answerTime).found);
    }
    quit(engine);
}

// A limit given in the same "go" ends a mate search that has not found its mate: its
// depth, its nodes, its time.
TEST(OndrelMate, ALimitOfTheSameGoEndsIt) {
    Session engine(ondrel());
    {
        SCOPED_TRACE("depth");
        const auto answer = answerOf(engine, quietMateInThree, "go depth 9 mate 1");
        ASSERT_TRUE(answer.found);
        const auto report = lastReport(answer.lines);
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(report[0].depth, 9);
        EXPECT_EQ(countPrefix(answer.lines, "info depth 10 "), 0u);
    }
    {
        SCOPED_TRACE("nodes");
        const auto answer = answerOf(engine, quietMateInThree, "go mate 1 nodes 100000");
        ASSERT_TRUE(answer.found);
        const auto report = lastReport(answer.lines);
        ASSERT_FALSE(report.empty());
        EXPECT_GE(report[0].nodes, 100000u);
    }
    {
        SCOPED_TRACE("movetime");
        const auto start = std::chrono::steady_clock::now();
        const auto answer = answerOf(engine, quietMateInThree, "go mate 2 movetime 1000");
        ASSERT_TRUE(answer.found);
        // Not a bound on how soon it answers, only that it did not give up at once: the
        // search starts no iteration after 70 % of its budget, but never stops before.
        EXPECT_GE(std::chrono::steady_clock::now() - start, stillSearching);
        EXPECT_TRUE(legalIn(quietMateInThree, bestOf(answer.last()))) << answer.last();
    }
    quit(engine);
}
