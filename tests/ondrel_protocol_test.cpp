// How the real engine serves a client that does not follow the happy path: one answer
// per "go", the requests a search hears whatever is queued before them, "quit" and the
// end of the input during any search, and "searchmoves". Through pipes, with a time-out
// on every read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>
#include <utility>

#include "board/board.hpp"
#include "board/move.hpp"
#include "info_report.hpp"
#include "ondrel_helpers.hpp"
#include "runner_helpers.hpp"
#include "session.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

bool legalAfter(const std::vector<std::string>& played, const std::string& move) {
    Board board;
    for (const auto& m : played) board.update(fromPan(m));
    return board.isLegal(fromPan(move));
}

// Everything up to the "readyok" of an "isready" sent now.
Session::Lines untilReady(Session& engine, Millis timeout = slowdown * 5000ms) {
    engine.send("isready");
    return engine.readUntil([](const std::string& l) { return l == "readyok"; }, timeout);
}

}  // namespace

// Every "go" gets exactly one "bestmove"; a "stop" or "ponderhit" that no search waits
// for gets none.
TEST(OndrelProtocol, OneAnswerPerGo) {
    Session engine(ondrel());
    engine.send("setoption name Ponder value true");
    // Stopped while it runs: answered once.
    engine.send("go infinite");
    ASSERT_TRUE(engine.readUntilPrefix("info depth").found);
    engine.send("stop");
    engine.send("stop");
    engine.send("ponderhit");
    auto lines = untilReady(engine);
    ASSERT_TRUE(lines.found);
    EXPECT_EQ(countPrefix(lines.lines, "bestmove"), 1u);
    // Ended by its own depth: the answer waits for the "stop", and comes once; a
    // "ponderhit" is nothing to an infinite search.
    engine.send("go infinite depth 2");
    engine.send("ponderhit");
    lines = untilReady(engine);
    EXPECT_EQ(countPrefix(lines.lines, "bestmove"), 0u);
    engine.send("stop");
    engine.send("stop");
    lines = untilReady(engine);
    EXPECT_EQ(countPrefix(lines.lines, "bestmove"), 1u);
    // A ponder search that ended by its own depth answers its "ponderhit" at once.
    engine.send("go ponder depth 2 wtime 1000 btime 1000");
    lines = untilReady(engine);
    EXPECT_EQ(countPrefix(lines.lines, "bestmove"), 0u);
    engine.send("ponderhit");
    engine.send("ponderhit");
    engine.send("stop");
    lines = untilReady(engine);
    EXPECT_EQ(countPrefix(lines.lines, "bestmove"), 1u);
    // A search still waiting when the next "go" comes is answered first, and the
    // answer belongs to its own position even after a "position" and a "bench".
    engine.send("position fen 7k/8/8/8/8/8/8/KR6 w - - 0 1");
    engine.send("go infinite depth 3");
    engine.send("position startpos");
    engine.send("bench -d 1 -h 1");
    ASSERT_TRUE(engine.readUntilPrefix("bench: depth: 1;").found);
    engine.send("go depth 1");
    std::vector<std::string> answers;
    for (int i = 0; i < 2; ++i) {
        const auto answer = engine.readUntilPrefix("bestmove");
        ASSERT_TRUE(answer.found);
        answers.push_back(bestOf(answer.last()));
    }
    lines = untilReady(engine);
    EXPECT_EQ(countPrefix(lines.lines, "bestmove"), 0u);
    Board rook;
    rook.set("7k/8/8/8/8/8/8/KR6 w - - 0 1");
    EXPECT_TRUE(rook.isLegal(fromPan(answers[0]))) << answers[0];
    EXPECT_TRUE(legalAfter({}, answers[1])) << answers[1];
    quit(engine);
}

// During a search, "stop", "isready", "ponderhit" and "quit" are heard behind any line
// the search does not act on; those lines wait, in order, for the command loop.
TEST(OndrelProtocol, RequestsBehindOtherLinesAreHeard) {
    const std::vector<std::string> blockers{"hello",       "setoption name MultiPV value 2", "position startpos",
                                            "ucinewgame",  "ponderhit",                       "ponderhit",
                                            "debug on",    "UCI"};
    for (const std::string stop : {"stop", "stop ", " stop"}) {
        Session engine(ondrel());
        engine.send("position startpos moves e2e4");
        engine.send("go movetime 60000");
        ASSERT_TRUE(engine.readUntilPrefix("info depth").found);
        for (const std::string& line : blockers) engine.send(line);
        // Answered by the running search: no answer to the "go" yet.
        auto lines = untilReady(engine);
        ASSERT_TRUE(lines.found) << stop;
        EXPECT_EQ(countPrefix(lines.lines, "bestmove"), 0u) << stop;
        const auto sent = std::chrono::steady_clock::now();
        engine.send(stop);
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * promptly);
        ASSERT_TRUE(answer.found) << stop;
        EXPECT_LT(std::chrono::steady_clock::now() - sent, slowdown * promptly);
        EXPECT_TRUE(legalAfter({"e2e4"}, bestOf(answer.last()))) << answer.last();
        // The queued lines then took effect, in order: the start position, two lines.
        engine.send("go depth 3");
        const auto next = engine.readUntilPrefix("bestmove");
        ASSERT_TRUE(next.found);
        EXPECT_EQ(countPrefix(next.lines, "info depth 3 "), 2u) << stop;
        EXPECT_TRUE(legalAfter({}, bestOf(next.last()))) << next.last();
        quit(engine);
    }
}

// "quit" and the end of the input end any search promptly, with a "bestmove" from at
// least one finished iteration, behind whatever is queued.
TEST(OndrelProtocol, QuitOrEndOfInputEndsAnySearchPromptly) {
    const std::vector<std::string> gos{"go wtime 600000 btime 600000", "go nodes 50000000", "go depth 60",
                                       "go movetime 600000",           "go infinite",       "go ponder wtime 600000 btime 600000"};
    for (const bool endOfInput : {false, true}) {
        for (const std::string& go : gos) {
            Session engine(ondrel());
            engine.send("setoption name Threads value 2");
            engine.send(go);
            ASSERT_TRUE(engine.readUntilPrefix("info depth").found) << go;
            engine.send("hello");
            const auto sent = std::chrono::steady_clock::now();
            if (endOfInput) engine.closeInput();
            else engine.send("quit");
            const auto answer = engine.readUntilPrefix("bestmove", slowdown * promptly);
            ASSERT_TRUE(answer.found) << go << " " << endOfInput;
            EXPECT_TRUE(legalAfter({}, bestOf(answer.last()))) << answer.last();
            EXPECT_EQ(engine.waitExit(slowdown * promptly), std::optional<int>(0)) << go;
            EXPECT_LT(std::chrono::steady_clock::now() - sent, slowdown * promptly) << go;
        }
    }
}

// A search whose input has already ended still finishes one iteration: its answer is
// a searched move, not the first of an unsearched list.
TEST(OndrelProtocol, PipedGoThenEndOfInputAnswersASearchedMove) {
    for (const std::string ending : {"", "quit"}) {
        Session engine(ondrel());
        engine.send("position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        engine.send("go depth 12");
        if (!ending.empty()) engine.send(ending);
        engine.closeInput();
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 20000ms);
        ASSERT_TRUE(answer.found);
        EXPECT_GE(countPrefix(answer.lines, "info depth "), 1u) << ending;
        EXPECT_EQ(countPrefix(answer.lines, "bestmove"), 1u);
        EXPECT_EQ(engine.waitExit(slowdown * promptly), std::optional<int>(0));
    }
}

// Eight queens a side: the first root move alone takes some 44,000 nodes (25 ms on an
// idle machine), the first iteration 95,000 and at MultiPV 256 two seconds. Neither the
// clock, nor "stop", nor "quit" waits for more than the first line's first root move:
// each answer is a legal move searched to its end. The clock's own ends show it in the
// report, whatever the load: at MultiPV 256 only the first line has a move. The times
// are bounded widely (a busy machine, a sanitizer build: beside 16 busy processes the
// first root move took up to 0.65 s), and the stop and the quit come late enough for
// the first root move to be searched there too (a stop before it ends gets an
// unsearched answer, by design).
TEST(OndrelProtocol, ACrowdedPositionIsAnsweredPromptly) {
    const std::string crowded = "k7/8/2qqqq2/2QQQQ2/2qqqq2/2QQQQ2/8/K7 w - - 0 1";
    const Millis bound = slowdown * 1000ms;
    enum class Ending { byItself, stop, quit };
    struct Case {
        std::string go;
        Ending ending;
    };
    const Case cases[] = {{"go wtime 5 btime 5", Ending::byItself},
                          {"go movetime 1", Ending::byItself},
                          {"go infinite", Ending::stop},
                          {"go wtime 0 btime 0", Ending::quit}};
    Board board;
    board.set(crowded);
    for (const auto& [multiPV, threads] : {std::pair{1, 1}, std::pair{256, 1}, std::pair{1, 4}, std::pair{256, 4}}) {
        for (const Case& c : cases) {
            const std::string where = c.go + ", MultiPV " + std::to_string(multiPV) + ", Threads " +
                                      std::to_string(threads);
            Session engine(ondrel());
            ASSERT_TRUE(engine.started());
            engine.send("setoption name MultiPV value " + std::to_string(multiPV));
            engine.send("setoption name Threads value " + std::to_string(threads));
            engine.send("position fen " + crowded);
            ASSERT_TRUE(untilReady(engine, slowdown * 20000ms).found) << where;
            auto sent = std::chrono::steady_clock::now();
            engine.send(c.go);
            if (c.ending != Ending::byItself) {
                std::this_thread::sleep_for(bound);
                sent = std::chrono::steady_clock::now();
                engine.send(c.ending == Ending::stop ? "stop" : "quit");
            }
            const auto answer = engine.readUntilPrefix("bestmove", slowdown * 30000ms);
            ASSERT_TRUE(answer.found) << where;
            EXPECT_LT(std::chrono::steady_clock::now() - sent, bound) << where;
            // The process's own end (its memory handed back) is bounded as for any search.
            if (c.ending == Ending::quit) {
                EXPECT_EQ(engine.waitExit(slowdown * promptly), std::optional<int>(0)) << where;
            }
            const std::string best = bestOf(answer.last());
            EXPECT_TRUE(board.isLegal(fromPan(best))) << where << ": " << answer.last();
            const std::vector<Engine::Info> report = lastReport(answer.lines);
            ASSERT_FALSE(report.empty()) << where << ": no searched line";
            EXPECT_EQ(toPan(report[0].pv.move[0]), best) << where;
            EXPECT_EQ(reportFault(report), "") << where;
            if (c.ending != Ending::stop) {
                EXPECT_EQ(report.size(), 1u) << where;
            }
        }
    }
}

// "searchmoves" takes the moves after the keyword, up to the next keyword, once each.
// A word is a move only when it is exactly one: a word that holds more is passed over
// as an illegal move is, and a list with no legal move in it restricts nothing.
TEST(OndrelProtocol, SearchmovesTakesTheMovesAfterTheKeywordOnce) {
    Session engine(ondrel());
    struct Case {
        std::string go;
        std::vector<std::string> allowed;  // empty: any move of the position
        size_t lines;  // info lines of the last depth with MultiPV 3
    };
    const Case cases[] = {
        {"go g1f3 depth 3 searchmoves a2a3", {"a2a3"}, 1},
        {"go depth 3 searchmoves e2e4 e2e4", {"e2e4"}, 1},
        {"go searchmoves e2e4 d2d4 e2e4 depth 3", {"e2e4", "d2d4"}, 2},
        {"go searchmoves e2e5 b1c3 depth 3 g1f3", {"b1c3"}, 1},
        // A limit without its value does not swallow the keyword behind it.
        {"go depth searchmoves f2f3 e2e4", {"f2f3", "e2e4"}, 0},
        {"go depth 3 searchmoves e2e4junk d2d4", {"d2d4"}, 1},
        {"go depth 3 searchmoves e2e4e7e5 d2d4", {"d2d4"}, 1},
        {"go depth 3 searchmoves e2e4, d2d4", {"d2d4"}, 1},
        {"go depth 3 searchmoves e2e4junk", {}, 3},
        {"go depth 3 searchmoves e2e4e7e5", {}, 3},
        {"go depth 3 searchmoves e2e5", {}, 3},
    };
    engine.send("setoption name MultiPV value 3");
    for (const Case& c : cases) {
        engine.send(c.go);
        const auto answer = engine.readUntilPrefix("bestmove");
        ASSERT_TRUE(answer.found) << c.go;
        EXPECT_EQ(countPrefix(answer.lines, "info depth 3 "), c.lines) << c.go;
        const std::string best = bestOf(answer.last());
        if (c.allowed.empty()) {
            Board board;
            EXPECT_TRUE(board.isLegal(fromPanWord(best))) << c.go << ": " << best;
        } else {
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), best), c.allowed.end()) << c.go << ": " << best;
        }
    }
    quit(engine);
}
