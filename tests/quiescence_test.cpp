// The quiescence search stays bounded in crowded positions, and a search stopped
// before its first iteration ends answers with what it has searched, and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "board/move.hpp"
#include "ondrel_helpers.hpp"
#include "runner_helpers.hpp"
#include "search/search.hpp"
#include "search_helpers.hpp"
#include "session.hpp"
#include "util/score.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// Crowded positions where captures that check and evasions that capture feed each
// other: an unbounded quiescence search spent millions of nodes on depth 1 here.
const char* const densePositions[] = {
    "8/pq1nQ1Pk/NPrppP1r/2PPB3/BpRP1PNp/1b2bK1n/pRP1p2p/8 w - - 0 1",
    "3K1N2/1ppp1b1r/B1kpQr1B/Rpb1PP1n/PnPq3R/Pp1PP1P1/5pp1/N7 w - - 0 1",
};

// Far more than a bounded depth-1 search needs there (about 20,000 nodes), far less
// than the millions of the unbounded one.
constexpr uint64_t denseDepthOneNodes = 200000;

// A middlegame with many root moves, some of them captures.
constexpr const char* middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 1";

}  // namespace

TEST(Quiescence, DenseDepthOneEndsWithinANodeBound) {
    for (const char* fen : densePositions) {
        SCOPED_TRACE(fen);
        SingleSearch s(4);
        s.setPosition(fen);
        // The node limit only keeps a regression from running for minutes.
        s.run(1, denseDepthOneNodes);
        EXPECT_LT(s.nodes(), denseDepthOneNodes);
        EXPECT_EQ(s.task().info.searchedLines(), 1);
        EXPECT_EQ(s.task().info.depth[0], 1);
    }
}

// With the tables cleared every run searches the same moves in the same order, so a
// run stopped after n nodes has finished a prefix of the root moves of a longer run:
// its answer, the best of those, can only get better as n grows, and ends as the
// answer of the whole iteration.
TEST(Quiescence, AStoppedFirstIterationAnswersTheBestFinishedRootMove) {
    SingleSearch full(4);
    full.setPosition(middlegame);
    const Move fullBest = full.run(1);
    const int fullScore = full.score();
    const uint64_t fullNodes = full.nodes();
    ASSERT_GT(full.task().moves.end, 20u);

    SingleSearch s(4);
    s.setPosition(middlegame);
    const Move firstOrdered = s.task().moves.item[0].move;
    int previous = -mateScore;  // below every score
    bool sawNone = false, sawSome = false;
    for (uint64_t limit = 1; limit <= fullNodes; limit += std::max<uint64_t>(1, fullNodes / 40)) {
        SCOPED_TRACE(limit);
        s.table.clear();
        s.setPosition(middlegame);
        const Move best = s.run(1, limit);
        const Info& info = s.task().info;
        if (info.searchedLines() == 0) {
            // Nothing finished: the first move of the ordered list stands, unscored.
            EXPECT_FALSE(sawSome);
            EXPECT_EQ(best, firstOrdered);
            sawNone = true;
            continue;
        }
        sawSome = true;
        EXPECT_EQ(best, info.pv[0].move[0]);
        EXPECT_GE(info.score[0], previous);
        EXPECT_LE(info.score[0], fullScore);
        previous = info.score[0];
    }
    EXPECT_TRUE(sawNone);
    EXPECT_TRUE(sawSome);

    s.table.clear();
    s.setPosition(middlegame);
    EXPECT_EQ(s.run(1, fullNodes + 1), fullBest);
    EXPECT_EQ(s.score(), fullScore);
}

// MultiPV: the lines that have no finished root move yet are not reported.
TEST(Quiescence, OnlyLinesWithAFinishedRootMoveAreShown) {
    SingleSearch s(4);
    s.setPosition(middlegame);
    s.run(1, Option::noNodeLimit, 3);
    const uint64_t fullNodes = s.nodes();
    ASSERT_EQ(s.task().info.searchedLines(), 3);

    int most = 0;
    for (uint64_t limit = 1; limit <= fullNodes; limit += std::max<uint64_t>(1, fullNodes / 60)) {
        s.table.clear();
        s.setPosition(middlegame);
        s.run(1, limit, 3);
        const Info& info = s.task().info;
        const int shown = info.searchedLines();
        most = std::max(most, shown);
        for (int i = 0; i < shown; ++i) EXPECT_GT(info.pv[i].n, 0) << limit << " " << i;
        for (int i = shown; i < info.multiPV; ++i) EXPECT_EQ(info.pv[i].n, 0) << limit << " " << i;
        // Shown lines stay ranked best first.
        for (int i = 1; i < shown; ++i) EXPECT_GE(info.score[i - 1], info.score[i]) << limit;
    }
    EXPECT_GE(most, 2);
}

// Through the real engine: a dense position's depth 1 answers, and a node limit far
// below its first root move's cost waits for that move: the answer is searched, with
// a score.
TEST(Quiescence, EngineAnswersDenseDepthOneAndANodeLimitAfterItsFirstRootMove) {
    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    const std::regex scored(R"(info depth 1 seldepth \d+ score (cp|mate) -?\d+ .* nodes (\d+) .*pv (\S+).*)");
    for (const char* fen : densePositions) {
        engine.send("ucinewgame");
        engine.send(std::string("position fen ") + fen);
        engine.send("go depth 1");
        // Generous: the test fails on a hang; the node count is the real bound.
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 20000ms);
        ASSERT_TRUE(answer.found) << fen;
        ASSERT_GE(answer.lines.size(), 2u);
        std::smatch m;
        const std::string& info = answer.lines[answer.lines.size() - 2];
        ASSERT_TRUE(std::regex_match(info, m, scored)) << info;
        EXPECT_LT(std::stoull(m[2].str()), denseDepthOneNodes) << info;
    }

    engine.send("ucinewgame");
    engine.send(std::string("position fen ") + densePositions[0]);
    engine.send("go nodes 5");
    const auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    ASSERT_GE(answer.lines.size(), 2u);
    const std::string& info = answer.lines[answer.lines.size() - 2];
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, scored)) << info;
    EXPECT_EQ(answer.last(), "bestmove " + m[3].str());
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(slowdown * 20000ms), std::optional<int>(0));
}
