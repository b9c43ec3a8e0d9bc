// Which command the real engine takes each line for, idle and during a search: the
// first command word of the line, never a command word inside another word or among a
// command's arguments. Through pipes, with a time-out on every read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ondrel_helpers.hpp"
#include "runner_helpers.hpp"
#include "session.hpp"
#include "uci/refusal.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// Every line up to the n-th "readyok".
Session::Lines untilReady(Session& engine, int n = 1, Millis timeout = slowdown * 10000ms) {
    int seen = 0;
    return engine.readUntil([&](const std::string& l) { return l == "readyok" && ++seen == n; }, timeout);
}

bool anyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return countPrefix(lines, prefix) > 0;
}

std::string unknown(const std::string& line) { return "info error unknown command: '" + line + "'"; }

}  // namespace

// Idle: what each line is answered with. An empty answer means no output at all.
TEST(OndrelCommands, EachLineIsTheCommandOfItsFirstCommandWord) {
    struct Case {
        std::string line;
        std::string answer;  // the start of one of the lines it answers, or "" for none
    };
    const std::vector<Case> cases{
        {"uci", "uciok"},
        {" uci ", "uciok"},
        {"joho uci", "uciok"},
        {"foo isready", "readyok"},
        {"setoption name uci_analysemode value true", ""},
        {"setoption name stop value 1", "info error stop is not a known option"},
        {"setoption name go value 1", "info error go is not a known option"},
        {"setoption name uci value 1", "info error uci is not a known option"},
        {"joho debug on", ""},
        {"debug stop", ""},
        {"register later", ""},
        {"ucinewgame", ""},
        {"stop", ""},
        {"ponderhit", ""},
        {"", ""},
        {"   ", ""},
        {"# go depth 3", ""},
        {"go depth 1", "bestmove "},
        {"x go depth 1", "bestmove "},
        {" perft -d 1", "perft 1: 20 leaves"},
        {"algorithm", unknown("algorithm")},
        {"quitting", unknown("quitting")},
        {"testing", unknown("testing")},
        {"gone depth 3", unknown("gone depth 3")},
        {"foo perft -d 1", unknown("foo perft -d 1")},
        {"UCI", unknown("UCI")},
        {"Go depth 1", unknown("Go depth 1")},
        {"hello", unknown("hello")},
    };
    Session engine(ondrel());
    engine.send("setoption name Hash value 1");
    for (const Case& c : cases) {
        SCOPED_TRACE('"' + c.line + '"');
        engine.send(c.line);
        if (startsWith(c.answer, "bestmove")) {
            // A search is answered by its own polling when "isready" comes during it.
            const auto answer = engine.readUntilPrefix("bestmove", slowdown * 10000ms);
            EXPECT_TRUE(answer.found);
            continue;
        }
        engine.send("isready");
        const bool asksReady = c.answer == "readyok";
        auto lines = untilReady(engine, asksReady ? 2 : 1);
        ASSERT_TRUE(lines.found);
        lines.lines.pop_back();  // the "readyok" of the "isready" sent after the line
        if (c.answer.empty()) {
            EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
        } else {
            EXPECT_TRUE(anyStartsWith(lines.lines, c.answer)) << (lines.lines.empty() ? "" : lines.lines.front());
            // An unknown line gets that one answer and nothing else.
            if (startsWith(c.answer, "info error unknown")) {
                EXPECT_EQ(lines.lines.size(), 1u);
            }
        }
    }
    quit(engine);
}

// "quit" is a word like the others: wherever it stands before any other command word
// it ends the engine, idle or during a search.
TEST(OndrelCommands, QuitAsAWordEndsTheEngine) {
    for (const bool searching : {false, true}) {
        for (const std::string line : {"quit", " quit", "quit now", "joho quit"}) {
            SCOPED_TRACE('"' + line + (searching ? "\" during a search" : "\""));
            Session engine(ondrel());
            engine.send("setoption name Hash value 1");
            if (searching) {
                engine.send("go infinite");
                ASSERT_TRUE(engine.readUntilPrefix("info depth").found);
            }
            engine.send(line);
            if (searching) {
                EXPECT_TRUE(engine.readUntilPrefix("bestmove", slowdown * promptly).found);
            }
            EXPECT_EQ(engine.waitExit(slowdown * 5000ms), std::optional<int>(0));
        }
    }
}

// During "go infinite": the lines that end it, and those that wait for the command loop
// and are then served as the command they are.
TEST(OndrelCommands, ASearchHearsOnlyItsOwnCommandWords) {
    struct Case {
        std::string line;
        bool stops;
        std::string after;  // for a line that waits: the start of its answer after the search
    };
    const std::vector<Case> cases{
        {"stop", true, ""},
        {" stop", true, ""},
        {"stop ", true, ""},
        {"foo stop", true, ""},
        {"\tstop\t", true, ""},
        {"setoption name stop value 1", false, "info error stop is not a known option"},
        {"stopping", false, unknown("stopping")},
        {"nonstop", false, unknown("nonstop")},
        {"Stop", false, unknown("Stop")},
        {"debug stop", false, ""},
        {"position startpos moves e2e4 stop",
         false,
         refusal::positionAnswer(refusal::notAMove("stop", 2))},
    };
    Session engine(ondrel());
    engine.send("setoption name Hash value 1");
    for (const Case& c : cases) {
        SCOPED_TRACE('"' + c.line + '"');
        engine.send("go infinite");
        ASSERT_TRUE(engine.readUntilPrefix("info depth").found);
        const auto sent = std::chrono::steady_clock::now();
        engine.send(c.line);
        if (c.stops) {
            ASSERT_TRUE(engine.readUntilPrefix("bestmove", slowdown * promptly).found);
            EXPECT_LT(std::chrono::steady_clock::now() - sent, slowdown * promptly);
            // Taken by the search: the loop serves it no second time.
            engine.send("isready");
            const auto rest = untilReady(engine);
            ASSERT_TRUE(rest.found);
            EXPECT_EQ(countPrefix(rest.lines, "bestmove"), 0u);
            continue;
        }
        // The search still runs: it answers "isready" itself, and no "bestmove" yet.
        engine.send("isready");
        const auto running = untilReady(engine);
        ASSERT_TRUE(running.found);
        EXPECT_EQ(countPrefix(running.lines, "bestmove"), 0u);
        engine.send("stop");
        ASSERT_TRUE(engine.readUntilPrefix("bestmove", slowdown * promptly).found);
        // Then the loop serves the waiting line.
        engine.send("isready");
        auto served = untilReady(engine);
        ASSERT_TRUE(served.found);
        served.lines.pop_back();
        if (c.after.empty()) {
            EXPECT_TRUE(served.lines.empty()) << served.lines.front();
        } else {
            ASSERT_EQ(served.lines.size(), 1u);
            EXPECT_EQ(served.lines[0], c.after);
        }
    }
    quit(engine);
}

// "isready" and "ponderhit" are heard during a search by the same rule.
TEST(OndrelCommands, ReadyAndPonderhitAreHeardAsWords) {
    Session engine(ondrel());
    engine.send("setoption name Hash value 1");
    engine.send("go infinite");
    ASSERT_TRUE(engine.readUntilPrefix("info depth").found);
    engine.send("joho isready");
    auto lines = untilReady(engine, 1, slowdown * promptly);
    ASSERT_TRUE(lines.found);
    EXPECT_EQ(countPrefix(lines.lines, "bestmove"), 0u);
    engine.send("stop");
    ASSERT_TRUE(engine.readUntilPrefix("bestmove", slowdown * promptly).found);

    // A ponder search on a short clock: "ponderhit" with a word before it makes it a
    // timed search that answers by itself; "ponderhits" leaves it pondering.
    engine.send("go ponder wtime 300 btime 300");
    ASSERT_TRUE(engine.readUntilPrefix("info depth").found);
    engine.send("ponderhits");
    EXPECT_FALSE(engine.readUntilPrefix("bestmove", 500ms).found);
    engine.send("x ponderhit");
    EXPECT_TRUE(engine.readUntilPrefix("bestmove", slowdown * promptly).found);
    quit(engine);
}

// A lower-case UCI_AnalyseMode is the option, not "uci": the log shows the search's
// game mode switched off and on again.
TEST(OndrelCommands, AnalyseModeInLowerCaseSetsTheOption) {
    TempDir dir;
    Session engine(ondrel(), {}, dir.path().string());
    engine.send("setoption name Hash value 1");
    engine.send("setoption name Log value true");
    const std::string go = "go wtime 60000 btime 60000 depth 2";
    for (const std::string value : {"true", "false"}) {
        engine.send("setoption name uci_analysemode value " + value);
        engine.send("isready");
        const auto lines = untilReady(engine);
        ASSERT_TRUE(lines.found);
        EXPECT_EQ(lines.lines, std::vector<std::string>{"readyok"});
        engine.send(go);
        ASSERT_TRUE(engine.readUntilPrefix("bestmove").found);
    }
    quit(engine);
    const std::string log = readFile(dir / ("engine-" + std::to_string(engine.pid()) + ".log"));
    // The Option's last four fields: MultiPV, game mode, ponder, info lines.
    const size_t analysing = log.find(", 1, false, false, true)\n");
    const size_t playing = log.find(", 1, true, false, true)\n");
    ASSERT_NE(analysing, std::string::npos) << log;
    ASSERT_NE(playing, std::string::npos) << log;
    EXPECT_LT(analysing, playing);
}
