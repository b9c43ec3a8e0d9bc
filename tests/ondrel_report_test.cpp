// The search's reports through the real engine: each MultiPV line searched to a score
// of its own and the lines ranked, and a report before every answer, also of a search
// stopped before any root move ended. Through pipes, with a time-out on every read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/play.hpp"
#include "info_report.hpp"
#include "ondrel_helpers.hpp"
#include "session.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// Generous: a hang fails the test, nothing here is timed.
constexpr Millis answerTime = slowdown * 30000ms;

// How far a line's score may lie from the score its move gets searched alone
// ("searchmoves"), in printed centipawns. Searched as one line of several, a move meets
// a table the other lines have filled, so the two scores differ by the search's noise:
// up to about 90 in the positions below. A line that reports a bound or another line's
// score instead of its own was off by 300 to 600 there.
constexpr int ownScoreTolerance = 150;

size_t legalMoveCount(const std::string& fen) {
    Board board;
    board.set(fen);
    auto moves = std::make_unique<Moves>();
    play::generateLegal(board, *moves);
    return moves->end;
}

// The last report of a search of the position, searched afresh.
std::vector<Engine::Info> search(Session& engine, const std::string& fen, const std::string& go,
                                 std::string* best = nullptr) {
    engine.send("ucinewgame");
    engine.send("position fen " + fen);
    engine.send(go);
    const auto answer = engine.readUntilPrefix("bestmove", answerTime);
    EXPECT_TRUE(answer.found) << fen << ": " << go;
    if (!answer.found) return {};
    if (best) *best = bestOf(answer.last());
    return lastReport(answer.lines);
}

}  // namespace

// The final depth of a MultiPV search: the lines numbered in order, each with a first
// move of its own, ranked best first, and each with its own score, near what its move
// scores searched alone. In the debug builds an empty root window aborts the engine.
TEST(OndrelReport, EveryMultiPvLineHasItsOwnScoreInOrder) {
    struct Case {
        int multiPV;
        std::string fen;
        int depth;
    };
    const Case cases[] = {
        {2, "r7/8/3b4/8/8/8/2P2k2/7K w - - 0 1", 3},  // both moves mated at once
        {3, "r1bbk3/ppp4r/8/5p2/3PBNP1/N1P2K2/1n5P/R6R b - - 5 21", 9},
        // Two of its lines reach one position by different orders: equal scores.
        {5, "r5k1/p4r1p/1pPQ2p1/8/P5q1/6P1/1B2P2P/4K2R w K - 0 1", 8},
        {5, "7r/5pk1/1NP5/2K5/6p1/7p/8/7R w - - 0 1", 8},
        {5, "k2r4/2p1R3/Pp6/4N3/P3r3/4Pp2/3n3P/6RK w - - 0 1", 8},
        {5, "6k1/2rR2p1/r1n1P2p/1q3p2/pp3P2/5QP1/1B5P/2R4K b - - 0 1", 8},
        {4, "7k/8/5KQ1/8/8/8/8/8 w - - 0 1", 5},           // mates in one and in two
        {3, "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 4},   // a mate in one among quiet moves
        {3, "7k/8/8/8/8/8/7R/K7 b - - 99 80", 4},          // two moves, both drawn: two lines
    };
    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    engine.send("setoption name Hash value 16");
    for (const Case& c : cases) {
        const std::string where = c.fen + " MultiPV " + std::to_string(c.multiPV);
        engine.send("setoption name MultiPV value " + std::to_string(c.multiPV));
        std::string best;
        const std::vector<Engine::Info> report = search(engine, c.fen, "go depth " + std::to_string(c.depth), &best);
        ASSERT_EQ(report.size(), std::min<size_t>(size_t(c.multiPV), legalMoveCount(c.fen))) << where;
        EXPECT_EQ(reportFault(report), "") << where;
        EXPECT_EQ(best, toPan(report[0].pv.move[0])) << where;

        engine.send("setoption name MultiPV value 1");
        for (const Engine::Info& line : report) {
            EXPECT_EQ(line.depth, c.depth) << where;
            const std::string move = toPan(line.pv.move[0]);
            const std::vector<Engine::Info> alone =
                search(engine, c.fen, "go depth " + std::to_string(c.depth) + " searchmoves " + move);
            ASSERT_EQ(alone.size(), 1u) << where << " " << move;
            EXPECT_LE(std::abs(int64_t{line.score} - alone[0].score), ownScoreTolerance)
                << where << " " << move << ": " << line.score << " as line " << line.multiPv + 1 << ", "
                << alone[0].score << " alone";
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(answerTime), std::optional<int>(0));
}

// Every answer to a position with moves follows a report. A search stopped before any
// root move ended reports the time, the nodes and that nothing was searched to its end.
TEST(OndrelReport, ASearchStoppedBeforeAnyRootMoveEndedSaysSo) {
    const std::regex unsearched(R"(info time \d+ nodes \d+ (nps \d+ )?string no root move searched to its end)");
    const std::string dense = "8/pq1nQ1Pk/NPrppP1r/2PPB3/BpRP1PNp/1b2bK1n/pRP1p2p/8 w - - 0 1";
    struct Case {
        std::string why;
        std::vector<std::string> before;  // run to their answer first
        std::vector<std::string> go;
    };
    const Case cases[] = {
        // The table holds the position: the stop is heard at once, and the task may
        // not even begin its first depth.
        {"stop at once, the table's move", {"position startpos", "go depth 5"}, {"go infinite", "stop"}},
        {"ponder stopped, the table's move", {"position startpos", "go depth 5"}, {"go ponder", "stop"}},
        // Depth 1 of the dense position takes some 20,000 nodes.
        {"one millisecond", {"position fen " + dense}, {"go movetime 1"}},
    };
    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    for (const Case& c : cases) {
        engine.send("ucinewgame");
        for (const std::string& line : c.before) engine.send(line);
        if (c.before.back().rfind("go", 0) == 0) {
            ASSERT_TRUE(engine.readUntilPrefix("bestmove", answerTime).found) << c.why;
        }
        for (const std::string& line : c.go) engine.send(line);
        const auto answer = engine.readUntilPrefix("bestmove", answerTime);
        ASSERT_TRUE(answer.found) << c.why;
        EXPECT_NE(answer.last(), "bestmove 0000") << c.why;
        ASSERT_GE(answer.lines.size(), 2u) << c.why << ": no report";
        const std::string& report = answer.lines[answer.lines.size() - 2];
        if (countPrefix(answer.lines, "info depth ") == 0) {
            EXPECT_TRUE(std::regex_match(report, unsearched)) << c.why << ": " << report;
        } else {
            EXPECT_EQ(report.rfind("info depth ", 0), 0u) << c.why << ": " << report;
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(answerTime), std::optional<int>(0));
}

// An answer to a clock or a node limit is the first move of a line this search searched
// to its end, whatever the table holds from the search before and however many threads
// run: the report before it shows that line at depth 1 or more, with its nodes. The
// table's sequences ended at once with the table's move (or a helper's) before any root
// move was searched; a node limit below the first root move's cost did the same.
TEST(OndrelReport, AnAnswerToALimitIsSearchedInItsOwnSearch) {
    const std::string dense = "8/pq1nQ1Pk/NPrppP1r/2PPB3/BpRP1PNp/1b2bK1n/pRP1p2p/8 w - - 0 1";
    const std::string crowded = "1bR1nn2/PrpPRpPk/p2PQ1q1/4b3/p1K1Npp1/1P1p4/PpP1N1PB/r1B5 w - - 0 1";
    const std::regex searched(R"(info depth [1-9]\d* .*nodes [1-9]\d* .*pv ([a-h][1-8][a-h][1-8][qrbn]?).*)");
    constexpr char playTheLine[] = "the answer and its reply";  // stands for the moves of the answer before
    struct Case {
        std::string why;
        std::vector<std::string> before;  // "go" run to its answer first
        std::vector<std::string> then;
    };
    const Case cases[] = {
        {"the table's position again", {"position startpos", "go depth 8"}, {"position startpos", "go wtime 100 btime 100"}},
        {"the table's line played on", {"position startpos", "go depth 9"}, {playTheLine, "go wtime 100 btime 100"}},
        {"a node limit in a crowded position", {}, {"position fen " + crowded, "go nodes 2000"}},
        {"one node in a dense position", {}, {"position fen " + dense, "go nodes 1"}},
    };
    constexpr int tries = 3;  // the fault came in some tries only
    for (const int threads : {1, 4}) {
        Session engine(ondrel());
        ASSERT_TRUE(engine.started());
        engine.send("setoption name Threads value " + std::to_string(threads));
        for (const Case& c : cases)
            for (int t = 0; t < tries; ++t) {
                const std::string where = c.why + ", Threads " + std::to_string(threads) + ", try " + std::to_string(t);
                engine.send("ucinewgame");
                std::string lineBefore = "position startpos";
                for (const std::string& line : c.before) {
                    engine.send(line);
                    if (!startsWith(line, "go")) continue;
                    const auto answer = engine.readUntilPrefix("bestmove", answerTime);
                    ASSERT_TRUE(answer.found) << where;
                    const auto said = words(answer.last());
                    lineBefore.append(" moves ").append(said.at(1));
                    if (said.size() > 3) lineBefore.append(" ").append(said[3]);
                }
                for (const std::string& line : c.then) engine.send(line == playTheLine ? lineBefore : line);
                const auto answer = engine.readUntilPrefix("bestmove", answerTime);
                ASSERT_TRUE(answer.found) << where;
                for (const std::string& line : answer.lines)
                    EXPECT_EQ(line.find("no root move searched"), std::string::npos) << where << ": " << line;
                const auto last = std::find_if(answer.lines.rbegin(), answer.lines.rend(),
                                               [](const std::string& l) { return startsWith(l, "info depth "); });
                ASSERT_NE(last, answer.lines.rend()) << where << ": no searched line";
                std::smatch m;
                ASSERT_TRUE(std::regex_match(*last, m, searched)) << where << ": " << *last;
                EXPECT_EQ(bestOf(answer.last()), m[1].str()) << where;
            }
        quit(engine, answerTime);
    }
}

// A plan of nothing (a clock that holds nothing, or less than the replies to come will
// cost, a move time of nothing) still finishes the first iteration, however long the
// machine keeps the search from a core: the answer is a searched move, here the capture
// of a hanging queen that the first move of the root list is not.
TEST(OndrelReport, APlanOfNothingStillAnswersASearchedMove) {
    const std::string fen = "rnb1kbnr/pppp1ppp/8/4p1q1/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 3";
    const std::regex searched(R"(info depth [1-9]\d* .*nodes [1-9]\d* .*pv c1g5\b.*)");
    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    for (const std::string go : {"go wtime 0 btime 1000", "go wtime 5 btime 5", "go wtime 10 btime 10 winc 0 binc 0",
                                 "go movetime 0"}) {
        engine.send("ucinewgame");
        engine.send("position fen " + fen);
        engine.send(go);
        const auto answer = engine.readUntilPrefix("bestmove", answerTime);
        ASSERT_TRUE(answer.found) << go;
        EXPECT_EQ(bestOf(answer.last()), "c1g5") << go;
        ASSERT_GE(answer.lines.size(), 2u) << go << ": no report";
        EXPECT_TRUE(std::regex_match(answer.lines[answer.lines.size() - 2], searched))
            << go << ": " << answer.lines[answer.lines.size() - 2];
    }
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(answerTime), std::optional<int>(0));
}

// A score that is only a bound says so, and no edge of a search window is ever shown as
// a score. A root move that fails high (at or above the window) has only a lower bound,
// a line's first move that fails low (at or below it) only an upper bound. Within a
// depth such a line is reported only after a few seconds, so a short search shows a
// bound only when it ends on one (an interface keeps a mark once seen: python-chess
// leaves it on the exact score that follows). Each case searches to a node limit on
// one thread, so that the same commands give the same search:
// - every info line's score is plain or marked directly after its number;
// - the search meets the case's mark (with several lines, on line 1), or, for a search
//   that ends on an exact score, none at all;
// - searched again to just past that line, the search ends on it: the final report's
//   first line has its score, mark and move, and so has the answer;
// - the last word of both searches agrees with a search of its move alone to its depth:
//   a plain score about equal to it, a lower bound not above it, an upper bound not
//   below it. Before the marks, these searches ended on a window's edge as a plain
//   score (cp 1723 for a mate in 3, cp 1485 for some 2400).
TEST(OndrelReport, ABoundIsMarkedAndNoWindowEdgeIsAScore) {
    const std::string mateInThree = "8/8/8/6K1/8/8/1Q6/4k3 w - - 0 1";
    const std::string rookEnding = "1k6/5RP1/1P6/1K6/6r1/8/8/8 w - - 0 1";
    // Its score falls over the first aspiration windows of depth 12.
    const std::string knightSortie = "8/3k4/p3pbn1/1p2p1pP/1P1pP3/Pq1P1P1P/1B1Q2K1/5N2 b - - 0 1";
    struct Case {
        std::string why;
        std::string fen;
        int multiPV;
        uint64_t nodes;
        Bound met;  // the mark the search meets; exact: it meets none
    };
    const Case cases[] = {
        {"a mate in 3 that depth 12 finds by failing high, found", mateInThree, 1, 88000, Bound::exact},
        {"the same, three lines, stopped on a mate as a lower bound", mateInThree, 3, 155100, Bound::lower},
        {"a rook ending whose score climbs at depth 18", rookEnding, 1, 700000, Bound::lower},
        {"a position whose score falls at depth 12", knightSortie, 1, 150000, Bound::upper},
        // Stopped within the climbs, as the search first meets them today.
        {"the mate in 3 stopped while failing high", mateInThree, 1, 84100, Bound::lower},
    };
    // In printed centipawns: how far a line's score may lie on the wrong side of its
    // move's score searched alone to the same depth. Alone, the move meets another
    // table; the two differed by up to 180 in the rook ending, where the scores climb
    // by hundreds from depth to depth. A window's edge was off by 900 and more.
    constexpr int64_t searchNoise = 300;

    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    engine.send("setoption name Hash value 16");
    engine.send("setoption name Threads value 1");
    const auto run = [&](const std::string& fen, int multiPV, const std::string& go) {
        engine.send("setoption name MultiPV value " + std::to_string(multiPV));
        engine.send("ucinewgame");
        engine.send("position fen " + fen);
        engine.send(go);
        auto answer = engine.readUntilPrefix("bestmove", answerTime);
        EXPECT_TRUE(answer.found) << fen << ": " << go;
        if (!answer.found) answer.lines.clear();
        return answer.lines;
    };
    const auto infoLines = [](const std::vector<std::string>& lines) {
        std::vector<std::string> info;
        for (const std::string& l : lines)
            if (startsWith(l, "info depth ")) info.push_back(l);
        return info;
    };
    const auto read = [](const std::string& line) {
        Engine::Info info;
        info.read(words(line));
        return info;
    };
    // The first line of the last report against its move searched alone.
    const auto holdsAgainstItsMove = [&](const std::string& fen, const std::vector<std::string>& lines,
                                         const std::string& where) {
        const std::vector<std::string> info = infoLines(lines);
        std::string first;
        for (const std::string& l : info)
            if (read(l).multiPv == 0) first = l;
        ASSERT_FALSE(first.empty()) << where << ": no report";
        const Engine::Info line = read(first);
        ASSERT_GT(line.pv.n, 0) << where << ": " << first;
        const std::string move = toPan(line.pv.move[0]);
        const std::vector<std::string> alone =
            infoLines(run(fen, 1, "go depth " + std::to_string(line.depth) + " searchmoves " + move));
        ASSERT_FALSE(alone.empty()) << where;
        ASSERT_EQ(scoreBound(alone.back()), Bound::exact) << where << ": " << alone.back();
        const int64_t searched = read(alone.back()).score, shown = line.score;
        const std::string says = where + ": " + first + "\nalone: " + alone.back();
        switch (scoreBound(first)) {
        case Bound::exact: EXPECT_LE(std::abs(searched - shown), searchNoise) << says; break;
        case Bound::lower: EXPECT_GE(searched, shown - searchNoise) << says; break;
        case Bound::upper: EXPECT_LE(searched, shown + searchNoise) << says; break;
        case Bound::none: ADD_FAILURE() << says; break;
        }
    };

    for (const Case& c : cases) {
        const std::string go = "go nodes " + std::to_string(c.nodes);
        const std::vector<std::string> lines = run(c.fen, c.multiPV, go);
        ASSERT_FALSE(lines.empty()) << c.why;
        const std::vector<std::string> info = infoLines(lines);
        for (const std::string& l : info) EXPECT_NE(scoreBound(l), Bound::none) << c.why << ": " << l;
        holdsAgainstItsMove(c.fen, lines, c.why);
        if (c.met == Bound::exact) {
            for (const std::string& l : info) EXPECT_EQ(scoreBound(l), Bound::exact) << c.why << ": " << l;
            continue;
        }

        const auto met = std::find_if(info.begin(), info.end(), [&](const std::string& l) {
            return scoreBound(l) == c.met && read(l).multiPv == 0;
        });
        if (met == info.end()) {
            ADD_FAILURE() << c.why << ": no line marked as " << (c.met == Bound::lower ? "a lower" : "an upper")
                          << " bound";
            continue;
        }
        const Engine::Info bound = read(*met);
        const std::string where = c.why + ", stopped after: " + *met;
        const std::vector<std::string> stopped = run(c.fen, c.multiPV, "go nodes " + std::to_string(bound.nodes + 1));
        ASSERT_FALSE(stopped.empty()) << where;
        const std::vector<Engine::Info> report = lastReport(stopped);
        ASSERT_EQ(report.size(), size_t(c.multiPV)) << where;
        EXPECT_EQ(reportFault(report), "") << where;
        EXPECT_EQ(report[0].score, bound.score) << where;
        EXPECT_EQ(report[0].depth, bound.depth) << where;
        EXPECT_EQ(report[0].pv.move[0], bound.pv.move[0]) << where;
        EXPECT_EQ(bestOf(stopped.back()), toPan(bound.pv.move[0])) << where;
        const std::vector<std::string> stoppedInfo = infoLines(stopped);
        const auto lastFirst = std::find_if(stoppedInfo.rbegin(), stoppedInfo.rend(),
                                            [&](const std::string& l) { return read(l).multiPv == 0; });
        ASSERT_NE(lastFirst, stoppedInfo.rend()) << where;
        EXPECT_EQ(scoreBound(*lastFirst), c.met) << where << "\nends: " << *lastFirst;
        holdsAgainstItsMove(c.fen, stopped, where);
    }
    quit(engine, answerTime);
}
