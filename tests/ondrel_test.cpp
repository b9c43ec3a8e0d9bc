// Scripted sessions with the real engine executable, through pipes, with a time-out on
// every read.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>

#include <sys/stat.h>

#include "board/board.hpp"
#include "board/move.hpp"
#include "ondrel_helpers.hpp"
#include "runner_helpers.hpp"
#include "session.hpp"
#include "uci/refusal.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// The words of a "bestmove" line after the keyword.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Whether the move is legal in the position reached from the start by the moves.
bool legalAfter(const std::vector<std::string>& played, const std::string& move) {
    Board board;
    for (const auto& m : played) board.update(fromPan(m));
    return board.isLegal(fromPan(move));
}

// Asks "isready" and expects its "readyok".
void ready(Session& engine) {
    engine.send("isready");
    // Generous: a table resize before it may be slow under a sanitizer.
    EXPECT_TRUE(engine.readUntil([](const std::string& l) { return l == "readyok"; }).found);
}

// Whether this process leaves SIGXFSZ at its default for the engines it starts: only
// then does a file-size limit test that the engine itself keeps the signal from ending
// it.
bool sizeLimitSignalAtDefault() {
    struct sigaction action {};
    return sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
}

}  // namespace

TEST(Ondrel, UciAnswersItsElevenLines) {
    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    engine.send("uci");
    const auto answer = engine.readUntil([](const std::string& l) { return l == "uciok"; });
    ASSERT_TRUE(answer.found);
    const std::vector<std::string> expected{
        "id name Ondrel 1.0",
        "id author Corvin Malthe",
        "option name Ponder type check default false",
        "option name Hash type spin default 64 min 1 max 65536",
        "option name Clear Hash type button",
        "option name Threads type spin default 1 min 1 max 256",
        "option name Affinity type string default 0",
        "option name Log type check default false",
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name UCI_AnalyseMode type check default false",
        "uciok"};
    EXPECT_EQ(answer.lines, expected);
    quit(engine);
}

TEST(Ondrel, BadCommandsAreAnsweredAndTheNextCommandIsServed) {
    struct Case {
        std::string command;
        std::string answer;
    };
    const std::vector<Case> cases{
        {"setoption name Hash value lots", "info error "},
        {"setoption name Threads value 99999999999", "info error "},
        {"setoption name Ponder value maybe", "info error "},
        {"setoption name Foo value 1", "info error foo is not a known option"},
        {"setoption", "info error  is not a known option"},
        {"setoption name Affinity value 1:x", "info error "},
        {"position fen 8/8/8/8/8/8/8/K7 w - - 0 1", "info error "},
        {"position fen 4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "info error "},
        {"position fen 4k3/8/8/8/8/8/8/4K2r b - - 0 1 moves e8d8", "info error "},
        {"position fen QQQQQQQQ/QQQQQQQQ/QQ6/8/8/8/PPPPPPPP/k3K3 w - - 0 1", "info error "},
    };
    Session engine(ondrel());
    for (const Case& c : cases) {
        engine.send(c.command);
        const auto line = engine.readLine();
        ASSERT_TRUE(line) << c.command;
        EXPECT_TRUE(startsWith(*line, c.answer)) << c.command << " -> " << *line;
        ready(engine);
    }
    // The refused positions leave the engine without one until a position is accepted:
    // no move of the start position, which it held before them.
    engine.send("go depth 1 searchmoves g1f3");
    const auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.last(), "bestmove 0000");
    quit(engine);
}

// A "go" whose words do not read is answered with "info error" and, at once, with the
// move of a depth-1 search: never a search without the limit the client meant.
TEST(Ondrel, GoWithABadValueIsAnsweredAtOnceFromDepthOne) {
    const std::vector<std::string> gos{"go depth x",           "go nodes abc",          "go depth x nodes 1000",
                                       "go movetime inf",      "go wtime nan btime 1", "go movestogo 1.5",
                                       "go depth",             "go wtime 1000 winc",   "go mate -"};
    Session engine(ondrel());
    for (const std::string& go : gos) {
        engine.send(go);
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 5000ms);
        ASSERT_TRUE(answer.found) << go;
        ASSERT_EQ(countPrefix(answer.lines, "info error "), 1u) << go;
        EXPECT_NE(answer.lines.front().find("the search goes to depth 1 only"), std::string::npos) << go;
        EXPECT_EQ(countPrefix(answer.lines, "info depth 2 "), 0u) << go;
        EXPECT_TRUE(legalAfter({}, words(answer.last()).at(1))) << go << ": " << answer.last();
    }
    // "infinite" still waits for its "stop", with the depth-1 answer.
    engine.send("go infinite nodes x");
    EXPECT_TRUE(startsWith(engine.readLine().value_or(""), "info error nodes: "));
    EXPECT_FALSE(engine.readUntilPrefix("bestmove", 300ms).found);
    engine.send("stop");
    ASSERT_TRUE(engine.readUntilPrefix("bestmove").found);
    quit(engine);
}

TEST(Ondrel, PositionWithAnIllegalMoveIsRefusedWhole) {
    Session engine(ondrel());
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("position startpos moves e2e4 e2e5 e7e5");
    const auto line = engine.readLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, refusal::positionAnswer(refusal::notAMove("e2e5", 2)));
    // Neither the line's position nor the one before it is searched.
    engine.send("go depth 2 searchmoves g1f3");
    auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.last(), "bestmove 0000");
    // Neither startpos nor fen: the moves are played on the current position.
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("position moves g1f3");
    engine.send("go depth 2 searchmoves b8c6");
    answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.last(), "bestmove b8c6");
    // A searchmoves restriction does not carry over to the next search.
    engine.send("go depth 3");
    answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_TRUE(legalAfter({"e2e4", "e7e5", "g1f3"}, words(answer.last()).at(1)));
    quit(engine);
}

TEST(Ondrel, PositionFenWithMoves) {
    Session engine(ondrel());
    engine.send("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4 e8d7");
    engine.send("go depth 3 searchmoves e4e5 e1d2");
    const auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(countPrefix(answer.lines, "info error"), 0u);
    const std::string best = words(answer.last()).at(1);
    EXPECT_TRUE(best == "e4e5" || best == "e1d2") << best;
    quit(engine);
}

TEST(Ondrel, GoWithEachLimitAnswersBestmove) {
    const std::vector<std::string> gos{"go depth 4", "go nodes 5000", "go movetime 100",
                                       "go wtime 2000 btime 2000 winc 100 binc 100",
                                       "go wtime 10000 movestogo 20", "go mate 2 depth 4", "go depth 0",
                                       "go depth 1000 nodes 20000", "go wtime -500", "go movetime 0"};
    Session engine(ondrel());
    for (const std::string& go : gos) {
        engine.send("position startpos moves d2d4");
        engine.send(go);
        const auto answer = engine.readUntilPrefix("bestmove");
        ASSERT_TRUE(answer.found) << go;
        EXPECT_TRUE(legalAfter({"d2d4"}, words(answer.last()).at(1))) << go << ": " << answer.last();
    }
    quit(engine);
}

TEST(Ondrel, DepthLimitReportsEachDepth) {
    Session engine(ondrel());
    engine.send("go depth 5");
    const auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    for (int d = 1; d <= 5; ++d)
        EXPECT_GE(countPrefix(answer.lines, "info depth " + std::to_string(d) + " "), 1u) << d;
    EXPECT_EQ(countPrefix(answer.lines, "info depth 6 "), 0u);
    quit(engine);
}

// "go mate N" asks for a mate in N moves: the search ends once it has one, however
// large N is; a count below 1 asks for a mate in 1. Each mate below was checked with
// another engine's "go mate".
TEST(Ondrel, GoMateFindsAMateInThatManyMoves) {
    struct Case {
        std::string fen;
        std::string go;
        int most;  // the longest mate that answers it, in moves
    };
    const Case cases[] = {
        // Mates in 3 that a search of 3 plies misses (the second one's shows only at
        // depth 11 of this engine's search).
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "go mate 3", 3},
        {"r1b4r/3p2k1/ppq4p/5P2/4Q3/B7/P5PP/5RK1 w - - 0 2", "go mate 3", 3},
        {"r1bk3r/ppp2qpp/5n2/6N1/2Bp4/Bn6/P4PPP/4R1K1 w - - 0 2", "go mate 3", 3},
        // Counts beyond the engine's depths: the search still ends with the mate.
        {"r1bk3r/ppp2qpp/5n2/6N1/2Bp4/Bn6/P4PPP/4R1K1 w - - 0 2", "go mate 1000000", 3},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 0", 1},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate -4", 1},
    };
    const std::regex mate(R"(info depth \d+ .*score mate (\d+) .*pv ([a-h][1-8][a-h][1-8][qrbn]?).*)");
    Session engine(ondrel());
    for (const Case& c : cases) {
        const std::string where = c.fen + ", " + c.go;
        engine.send("ucinewgame");
        engine.send("position fen " + c.fen);
        engine.send(c.go);
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 30000ms);
        ASSERT_TRUE(answer.found) << where;
        ASSERT_GE(answer.lines.size(), 2u) << where;
        const std::string& report = answer.lines[answer.lines.size() - 2];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(report, m, mate)) << where << ": " << report;
        EXPECT_LE(std::stoi(m[1].str()), c.most) << where << ": " << report;
        EXPECT_EQ(words(answer.last()).at(1), m[2].str()) << where;
    }
    quit(engine);
}

TEST(Ondrel, TheLogShowsTheTimeAllocation) {
    // Each group in a process of its own: the second search of a process has one figure
    // of the reply's cost, which alone never counts, so the plans are those of a quiet
    // machine whatever this one's load.
    struct Group {
        std::vector<std::string> gos;
        std::vector<std::string> logged;
    };
    const Group groups[] = {
        // movestogo counts only for the "go" that gives it.
        {{"go wtime 10000 movestogo 20", "go wtime 60000 btime 60000 winc 1000 binc 1000"},
         {"time> 10/20+0 -> time.max: 0.475, time.extra: 0.95\n", "time> 60/0+1 -> time.max: 2.475, time.extra: 4.95\n",
          "search options: Option(Time(0.475, 0.95), Nodes(18446744073709551615), Depth(0, 127), Score(0), CPU("}},
        // Down to its reserve (0.1 s + ten increments) a clock with an increment plans
        // only what lies above the reserve, and the longer budget does not reach into it.
        {{"go wtime 620 winc 50", "go wtime 5000 winc 1000"},
         {"time> 0.62/0+0.05 -> time.max: 0.02, time.extra: 0.02\n", "time> 5/0+1 -> time.max: 1.1, time.extra: 1.1\n"}},
        {{"go movetime 1000"}, {"time> 0/0+0 -> time.max: 0.935, time.extra: 0.935, movetime: 1\n"}},
    };
    for (const Group& group : groups) {
        TempDir dir;
        Session engine(ondrel(), {}, dir.path().string());
        engine.send("setoption name Log value true");
        engine.send("uci");
        const auto uci = engine.readUntil([](const std::string& l) { return l == "uciok"; });
        ASSERT_TRUE(uci.found);
        EXPECT_NE(std::find(uci.lines.begin(), uci.lines.end(), "option name Log type check default true"),
                  uci.lines.end());
        for (const std::string& go : group.gos) {
            engine.send(go);
            ASSERT_TRUE(engine.readUntilPrefix("bestmove").found) << go;
        }
        quit(engine);
        const std::string log = readFile(dir / ("engine-" + std::to_string(engine.pid()) + ".log"));
        for (const std::string& line : group.logged) EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
}

TEST(Ondrel, IsreadyIsAnsweredDuringASearch) {
    Session engine(ondrel());
    engine.send("go infinite");
    ASSERT_TRUE(engine.readUntilPrefix("info depth").found);  // the search runs
    const auto sent = std::chrono::steady_clock::now();
    engine.send("isready");
    const auto answer = engine.readUntil([](const std::string& l) { return l == "readyok"; }, slowdown * 5000ms);
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(countPrefix(answer.lines, "bestmove"), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, slowdown * 1000ms);
    engine.send("stop");
    ASSERT_TRUE(engine.readUntilPrefix("bestmove").found);
    quit(engine);
}

TEST(Ondrel, InfiniteAndPonderAreAnsweredOnlyAfterStopOrPonderhit) {
    Session engine(ondrel());
    engine.send("setoption name Ponder value true");
    engine.send("position startpos moves e2e4");
    engine.send("go infinite");
    auto early = engine.readUntilPrefix("bestmove", 300ms);
    EXPECT_FALSE(early.found);
    engine.send("stop");
    auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_TRUE(legalAfter({"e2e4"}, words(answer.last()).at(1)));
    // A second stop has no search waiting for it: no answer.
    engine.send("stop");
    engine.send("isready");
    const auto again = engine.readUntil([](const std::string& l) { return l == "readyok"; });
    ASSERT_TRUE(again.found);
    EXPECT_EQ(countPrefix(again.lines, "bestmove"), 0u);

    engine.send("go ponder wtime 500 btime 500");
    early = engine.readUntilPrefix("bestmove", 300ms);
    EXPECT_FALSE(early.found);
    engine.send("ponderhit");
    answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_TRUE(legalAfter({"e2e4"}, words(answer.last()).at(1)));
    // A "stop" right behind the "ponderhit" gets no second answer.
    engine.send("go ponder wtime 500 btime 500");
    engine.send("ponderhit");
    engine.send("stop");
    answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    engine.send("isready");
    const auto rest = engine.readUntil([](const std::string& l) { return l == "readyok"; });
    ASSERT_TRUE(rest.found);
    EXPECT_EQ(countPrefix(rest.lines, "bestmove"), 0u);
    // stop or ponderhit without a ponder or infinite search: nothing.
    engine.send("go depth 2");
    ASSERT_TRUE(engine.readUntilPrefix("bestmove").found);
    engine.send("stop");
    engine.send("ponderhit");
    ready(engine);
    quit(engine);
}

// A "go" with no limit and without "infinite" is an ordinary search: it answers by
// itself once its search has run out (a few plies past a forced mate, or at the last
// depth), where "go infinite" keeps its answer for the "stop".
TEST(Ondrel, ABareGoAnswersWhenItsSearchRunsOut) {
    struct Case {
        std::string fen;
        std::string best;  // "" for any legal move
    };
    const std::vector<Case> cases{
        {"6k1/8/6K1/8/8/8/8/R7 w - - 0 1", "bestmove a1a8"},  // mate in one
        {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", "bestmove h8g8"},  // mated in one: one move to make
        {"k7/8/8/8/8/8/8/7K w - - 0 1", ""},                   // bare kings: the last depth at once
    };
    Session engine(ondrel());
    engine.send("setoption name Hash value 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        engine.send("position fen " + c.fen);
        engine.send("go");
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 10000ms);
        if (!answer.found) engine.send("stop");  // not to leave a search without a limit
        ASSERT_TRUE(answer.found);
        if (!c.best.empty()) {
            EXPECT_EQ(answer.last(), c.best);
        }

        engine.send("go infinite");
        EXPECT_FALSE(engine.readUntilPrefix("bestmove", 300ms).found);
        engine.send("stop");
        const auto stopped = engine.readUntilPrefix("bestmove", slowdown * 10000ms);
        ASSERT_TRUE(stopped.found);
        if (!c.best.empty()) {
            EXPECT_EQ(stopped.last(), c.best);
        }
    }
    quit(engine);
}

TEST(Ondrel, PonderMoveOnlyWithPonderOn) {
    Session engine(ondrel());
    engine.send("go depth 5");
    auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(words(answer.last()).size(), 2u) << answer.last();
    engine.send("setoption name Ponder value TRUE");
    engine.send("go depth 5");
    answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    const auto w = words(answer.last());
    ASSERT_EQ(w.size(), 4u) << answer.last();
    EXPECT_EQ(w[2], "ponder");
    EXPECT_TRUE(legalAfter({w[1]}, w[3]));
    quit(engine);
}

TEST(Ondrel, MultiPvThreeReportsThreeLines) {
    Session engine(ondrel());
    engine.send("setoption name MultiPV value 3");
    engine.send("go depth 4");
    const auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    for (int k = 1; k <= 3; ++k) {
        const std::regex line("info depth 4 seldepth \\d+ multipv " + std::to_string(k) + " score .* pv .*");
        EXPECT_TRUE(std::any_of(answer.lines.begin(), answer.lines.end(),
                                [&](const std::string& l) { return std::regex_match(l, line); }))
            << k;
    }
    EXPECT_EQ(countPrefix(answer.lines, "info depth 4 seldepth"), 3u);
    // With fewer legal moves than lines, one line per move.
    engine.send("position fen 7k/8/8/8/8/8/8/K7 w - - 0 1");
    engine.send("go depth 3");
    const auto few = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(few.found);
    EXPECT_EQ(countPrefix(few.lines, "info depth 3 "), 3u);
    quit(engine);
}

TEST(Ondrel, ThreadsFourAndHash256AtRunTime) {
    Session engine(ondrel());
    engine.send("setoption name Threads value 4");
    engine.send("setoption name Hash value 256");
    ready(engine);
    engine.send("position startpos moves e2e4 c7c5");
    engine.send("go depth 6");
    auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_TRUE(legalAfter({"e2e4", "c7c5"}, words(answer.last()).at(1)));
    engine.send("go infinite");
    std::this_thread::sleep_for(200ms);
    engine.send("isready");
    engine.send("stop");
    answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(countPrefix(answer.lines, "readyok"), 1u);
    engine.send("setoption name Threads value 1");
    engine.send("setoption name Hash value 1");
    engine.send("ucinewgame");
    engine.send("go nodes 2000");
    ASSERT_TRUE(engine.readUntilPrefix("bestmove").found);
    quit(engine);
}

TEST(Ondrel, XboardIsRefused) {
    Session engine(ondrel());
    engine.send("xboard");
    const auto line = engine.readLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "tellusererror Ondrel 1.0 only supports the UCI protocol");
    EXPECT_EQ(engine.waitExit(slowdown * 20000ms), std::optional<int>(0));
}

// Lines that ask nothing, and the accepted commands without an answer, are passed in
// silence; a line that is no command is told so, and the engine serves on.
TEST(Ondrel, QuietAndUnknownLines) {
    struct Case {
        std::string line;
        std::vector<std::string> answer;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"# a note", {}},
        {"debug on", {}},
        {"register later", {}},
        {"UCI", {"info error unknown command: 'UCI'"}},
        {"hello", {"info error unknown command: 'hello'"}},
        {"hello world 42", {"info error unknown command: 'hello world 42'"}},
    };
    Session engine(ondrel());
    for (const Case& c : cases) {
        engine.send(c.line);
        engine.send("isready");
        auto lines = engine.readUntil([](const std::string& l) { return l == "readyok"; });
        ASSERT_TRUE(lines.found) << c.line;
        lines.lines.pop_back();
        EXPECT_EQ(lines.lines, c.answer) << c.line;
    }
    quit(engine);
}

// On an idle machine the engine is gone some 20 to 50 ms after "quit" or the end of
// its input; the bound leaves room for a machine loaded by parallel tests while still
// telling an engine that ends from one that waits for a search without a limit.
constexpr auto promptExit = 2000ms;

TEST(Ondrel, QuitDuringInfiniteEndsTheProcessThread) {
    Session engine(ondrel());
    engine.send("setoption name Threads value 4");
    engine.send("go infinite");
    ready(engine);  // answered by the running search
    const auto sent = std::chrono::steady_clock::now();
    engine.send("quit");
    const auto status = engine.waitExit(slowdown * 3000ms);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, slowdown * promptExit);
}

TEST(Ondrel, EndOfInputDuringPonderEndsTheProcessThread) {
    Session engine(ondrel());
    engine.send("setoption name Threads value 4");
    engine.send("go ponder wtime 100000 btime 100000");
    ready(engine);  // answered by the running search
    const auto sent = std::chrono::steady_clock::now();
    engine.closeInput();
    const auto status = engine.waitExit(slowdown * 3000ms);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, slowdown * promptExit);
}

TEST(Ondrel, EndOfInputEndsAnIdleEngine) {
    Session engine(ondrel());
    engine.send("isready");
    engine.closeInput();
    const auto line = engine.readLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "readyok");
    EXPECT_EQ(engine.waitExit(slowdown * 20000ms), std::optional<int>(0));
}

TEST(Ondrel, NoLegalMoveAnswersTheNullMove) {
    Session engine(ondrel());
    engine.send("position fen 7k/5QQ1/8/8/8/8/8/K7 b - - 0 1");  // black is mated
    engine.send("go depth 3");
    const auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.last(), "bestmove 0000");
    quit(engine);
}

TEST(Ondrel, AHashTheMemoryCannotHoldKeepsTheOldTable) {
    // Only where a 64 GB table cannot be had at once: the request is then refused
    // outright instead of being handed out and filled page by page.
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory"), info("/proc/meminfo");
    int mode = -1;
    overcommit >> mode;
    uint64_t total = 0;
    for (std::string key, unit; info >> key;) {
        uint64_t kb = 0;
        info >> kb >> unit;
        if (key == "MemTotal:" || key == "SwapTotal:") total += kb;
    }
    if (mode != 0 || total == 0 || total > (uint64_t(32) << 20)) GTEST_SKIP() << "this machine might grant the memory";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator ends the process on a failed allocation";
#endif
    Session engine(ondrel());
    engine.send("setoption name Hash value 65536");
    const auto line = engine.readLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "info error not enough memory for a table of 65536 MB; the table keeps its size");
    engine.send("go depth 3");
    ASSERT_TRUE(engine.readUntilPrefix("bestmove").found);
    quit(engine);
}

TEST(Ondrel, AGameTooLongToSearchIsRefused) {
    std::string moves;
    for (int i = 0; i < 1000; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
    Session engine(ondrel());
    engine.send("position startpos moves" + moves);
    const auto line = engine.readLine();
    ASSERT_TRUE(line);
    // 3968 moves fit (the search needs the rest of the board's records); the 3969th,
    // a knight from g1, is the first that does not. An answer for the game cut there
    // would be a move of another position.
    EXPECT_EQ(*line, refusal::positionAnswer(refusal::tooLong("g1f3", 3969)));
    engine.send("go depth 2");
    const auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.last(), "bestmove 0000");
    // As many moves as fit make a game that is searched.
    moves.resize(moves.size() - 5 * 32);
    engine.send("position startpos moves" + moves);
    engine.send("go depth 2");
    const auto fits = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(fits.found);
    EXPECT_NE(fits.last(), "bestmove 0000");
    EXPECT_EQ(countPrefix(fits.lines, "info error"), 0u);
    quit(engine);
}

// A Log file that cannot be made, or whose name is taken by anything but a regular file,
// is reported; logging stays off, nothing is written where the name points, and the
// engine serves on. A FIFO nobody reads would block an open that waits for a reader.
TEST(Ondrel, ALogFileThatCannotBeOpenedAsARegularFileIsReportedAndLoggingStaysOff) {
    const struct {
        std::string what;
        // Puts something in the log's place, or takes the folder away.
        std::function<void(std::unique_ptr<TempDir>&, const std::filesystem::path& log)> place;
        std::string reason;
    } cases[] = {
        {"a link to a file",
         [](auto& dir, const auto& log) {
             writeFile(dir->path() / "target.txt", "keep\n");
             std::filesystem::create_symlink(dir->path() / "target.txt", log);
         },
         "a symbolic link, which a log never follows"},
        {"a link to nothing",
         [](auto& dir, const auto& log) { std::filesystem::create_symlink(dir->path() / "target.txt", log); },
         "a symbolic link, which a log never follows"},
        {"a folder", [](auto&, const auto& log) { std::filesystem::create_directory(log); }, "Is a directory"},
        {"a FIFO", [](auto&, const auto& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
         "not a regular file"},
        {"a folder that has gone", [](auto& dir, const auto&) { dir.reset(); }, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto dir = std::make_unique<TempDir>();
        const std::filesystem::path folder = dir->path();
        Session engine(ondrel(), {}, folder.string());
        engine.send("isready");
        ASSERT_TRUE(engine.readUntil([](const std::string& l) { return l == "readyok"; }).found);
        const std::string name = "engine-" + std::to_string(engine.pid()) + ".log";
        c.place(dir, folder / name);
        engine.send("setoption name Log value true");
        const auto line = engine.readLine();
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, "info error cannot open the log file " + name + ": " + c.reason);
        engine.send("uci");
        const auto uci = engine.readUntil([](const std::string& l) { return l == "uciok"; });
        ASSERT_TRUE(uci.found);
        EXPECT_NE(std::find(uci.lines.begin(), uci.lines.end(), "option name Log type check default false"),
                  uci.lines.end());
        engine.send("go depth 1");
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 10000ms);
        ASSERT_TRUE(answer.found);
        EXPECT_NE(answer.last(), "bestmove 0000");
        // A link's target is neither written, emptied nor made.
        if (dir && std::filesystem::exists(folder / "target.txt")) {
            EXPECT_EQ(readFile(folder / "target.txt"), "keep\n");
        }
        if (dir && c.what == "a link to nothing") {
            EXPECT_FALSE(std::filesystem::exists(folder / "target.txt"));
        }
        quit(engine);
    }
}

// A Log file whose writes fail (here under a file-size limit of 512 bytes, SIGXFSZ at
// its default, which would end an engine that let it) ends logging with one "info
// error", and the engine serves on, answers every search and ends at "quit" with 0.
TEST(Ondrel, ALogThatFailsLaterEndsLoggingOnceAndTheEngineServesOn) {
    ASSERT_TRUE(sizeLimitSignalAtDefault());
    TempDir dir;
    Session engine(UciEngine{"/bin/sh"}, underFileSizeLimit(1, ondrel().path, {}), dir.path().string());
    engine.send("setoption name Log value true");
    constexpr int questions = 30;  // their lines fill the log well past 512 bytes
    for (int i = 0; i < questions; ++i) engine.send("isready");
    engine.send("go depth 1");
    const auto answer = engine.readUntilPrefix("bestmove", slowdown * 10000ms);
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(countPrefix(answer.lines, "readyok"), size_t(questions));
    const std::string note = "info error cannot write the log file engine-" + std::to_string(engine.pid()) +
                             ".log: File too large; logging is off";
    EXPECT_EQ(std::count(answer.lines.begin(), answer.lines.end(), note), 1) << answer.lines.front();
    EXPECT_NE(answer.last(), "bestmove 0000");
    engine.send("uci");
    const auto uci = engine.readUntil([](const std::string& l) { return l == "uciok"; });
    ASSERT_TRUE(uci.found);
    EXPECT_NE(std::find(uci.lines.begin(), uci.lines.end(), "option name Log type check default false"),
              uci.lines.end());
    quit(engine);
}

// Standard output that reaches the file-size limit (here 1024 bytes, SIGXFSZ at its
// default) fails the write that passes it: the engine ends at once with the reason on
// standard error and status 1, whether the write was a protocol answer, a search's
// report or a local command's text. Nothing past the limit is written.
TEST(Ondrel, OutputPastAFileSizeLimitEndsTheEngine) {
    ASSERT_TRUE(sizeLimitSignalAtDefault());
    constexpr int blocks = 2;  // of 512 bytes
    const struct {
        const char* what;
        std::vector<std::string> commands;  // their output passes the limit
    } cases[] = {
        {"answers to uci", {"uci", "uci", "uci", "uci", "uci", "uci"}},
        {"a search's reports", {"position startpos", "go depth 20"}},
        {"perft", {"perft -d 2 --div", "perft -d 2 --div", "perft -d 2 --div"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Session engine("/bin/sh",
                       {"-c", "ulimit -S -f " + std::to_string(blocks) + " && exec '" + ondrel().path + "' >out.txt 2>err.txt"},
                       dir.path().string());
        for (const auto& command : c.commands) engine.send(command);
        // The input stays open: the engine ends by itself. Its output goes to the file,
        // so its start cannot be seen: the bound allows for one.
        EXPECT_EQ(engine.waitExit(engineStart + slowdown * 20000ms), std::optional<int>(1));
        const std::string err = readFile(dir.path() / "err.txt");
        EXPECT_NE(err.find("ondrel: cannot write to standard output: File too large\n"), std::string::npos) << err;
        EXPECT_EQ(std::filesystem::file_size(dir.path() / "out.txt"), uintmax_t(blocks) * 512);
    }
}
