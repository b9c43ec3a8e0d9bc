// MultiPV analysis as GUIs run it: the same position searched again with more lines, a
// game stepped through with the table carried from one position to the next. Every
// report is checked, not only the last: a GUI shows each one. One thread and limits of
// depth or nodes, so that each search is the same on every machine. Through pipes, with
// a time-out on every read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/move.hpp"
#include "info_report.hpp"
#include "ondrel_helpers.hpp"
#include "session.hpp"
#include "util/words.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// Generous: a hang fails the test, nothing here is timed.
constexpr Millis answerTime = slowdown * 60000ms;

// Every report of a search, in order: each begins with its first line (multipv 1).
std::vector<std::vector<Engine::Info>> reports(const std::vector<std::string>& lines) {
    std::vector<std::vector<Engine::Info>> all;
    for (const std::string& line : lines) {
        if (!startsWith(line, "info depth ")) continue;
        Engine::Info info;
        info.read(words(line));
        if (info.multiPv == 0 || all.empty()) all.emplace_back();
        all.back().push_back(info);
    }
    return all;
}

// The output of one search, up to and including its answer.
std::vector<std::string> searchLines(Session& engine, const std::string& position, const std::string& go) {
    engine.send(position);
    engine.send(go);
    const auto answer = engine.readUntilPrefix("bestmove", answerTime);
    EXPECT_TRUE(answer.found) << position << ", " << go;
    return answer.lines;
}

void setUp(Session& engine) {
    engine.send("setoption name Threads value 1");
    engine.send("setoption name Hash value 16");
}

}  // namespace

// The table holds the position from a deeper search at MultiPV 1 (a GUI raises MultiPV
// for the board it has just analysed). Every line is searched at every depth: no report
// shows a line more than one depth below the first (within a depth the lines below the
// first show the depth before), and the last shows all three at the depth asked for.
// The engine before went from depth 1 to the table's depth at once, and its reports
// within that depth showed lines 2 and 3 at depth 1.
TEST(OndrelAnalysis, EveryLineIsSearchedAtTheDepthsItShowsAfterATableHit) {
    const std::string position = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";
    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    setUp(engine);
    searchLines(engine, position, "go depth 12");
    engine.send("setoption name MultiPV value 3");
    const std::vector<std::string> lines = searchLines(engine, position, "go depth 12");
    const auto all = reports(lines);
    ASSERT_FALSE(all.empty());
    for (const auto& report : all) {
        const std::string where = "report at depth " + std::to_string(report[0].depth);
        EXPECT_EQ(reportFault(report), "") << where;
        for (const Engine::Info& line : report)
            EXPECT_GE(line.depth, report[0].depth - 1) << where << ", line " << line.multiPv + 1;
    }
    ASSERT_EQ(all.back().size(), 3u);
    for (const Engine::Info& line : all.back()) EXPECT_EQ(line.depth, 12);
    EXPECT_EQ(bestOf(lines.back()), toPan(all.back()[0].pv.move[0]));
    quit(engine, answerTime);
}

// A line's exact mate is one its own search found. Each position's mating move is first
// searched deeply on its own, so the table holds the mate of the position after it; a
// depth-1 search of the position then searches that move's line too shallow to see the
// mate, and no line of it may show one (the engine before showed "mate 3" there, read
// from the table). A mate that depth 1 does see is still shown.
TEST(OndrelAnalysis, ALineShowsNoMateItsOwnSearchDidNotFind) {
    struct Case {
        std::string fen;
        std::string key;  // mates in 3, with a quiet first move
    };
    const Case cases[] = {
        {"3B4/1R1p4/8/5K2/k4N2/6B1/8/7N w - - 0 1", "f4d5"},
        {"2k5/R7/5PK1/8/8/8/8/8 w - - 0 1", "f6f7"},
        {"4Q3/5R2/8/6p1/7p/4P1Pk/1B5P/4K3 w - - 0 1", "f7f2"},
    };
    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    setUp(engine);
    for (const Case& c : cases) {
        engine.send("ucinewgame");
        engine.send("setoption name MultiPV value 1");
        const auto deep = reports(searchLines(engine, "position fen " + c.fen + " moves " + c.key, "go depth 8"));
        ASSERT_FALSE(deep.empty());
        ASSERT_LE(deep.back()[0].score, -mateBound) << c.fen << ": the table was to hold the mate after " << c.key;

        engine.send("setoption name MultiPV value 3");
        for (const std::string& line : searchLines(engine, "position fen " + c.fen, "go depth 1")) {
            if (!startsWith(line, "info depth 1 ")) continue;
            EXPECT_EQ(line.find(" mate "), std::string::npos) << c.fen << ": " << line;
        }
    }
    // A mate in one among quiet moves: found at depth 1, and shown.
    engine.send("ucinewgame");
    const auto found = reports(searchLines(engine, "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 1"));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back()[0].score, mateInPlies(1));
    EXPECT_EQ(toPan(found.back()[0].pv.move[0]), "d1d8");
    quit(engine, answerTime);
}

// A game stepped through with the table kept, as a GUI analyses it: in every report
// the lines stand in order, those of one depth best first, and the answer is the first
// line's move. In the last of these searches the engine before reported a depth-11
// first line below its second (cp 54 d8d5, then cp 55 c8f5, both exact): the line that
// the first line's search had moved on from kept a score of another window.
TEST(OndrelAnalysis, LinesOfOneDepthStandBestFirstInEveryReport) {
    const std::string start = "position fen rnbqkbr1/ppp1pp1p/5np1/3p4/2PP4/7P/PP1NPPP1/1RBQKBNR b Kq - 0 1";
    Session engine(ondrel());
    ASSERT_TRUE(engine.started());
    setUp(engine);
    engine.send("setoption name Hash value 64");
    engine.send("setoption name MultiPV value 5");
    engine.send("ucinewgame");
    for (const std::string moves : {"", " moves d5c4", " moves d5c4 d2c4"}) {
        const std::vector<std::string> lines = searchLines(engine, start + moves, "go nodes 400000");
        const auto all = reports(lines);
        ASSERT_FALSE(all.empty()) << moves;
        for (const auto& report : all)
            EXPECT_EQ(reportFault(report), "") << moves << ", report at depth " << report[0].depth;
        EXPECT_EQ(bestOf(lines.back()), toPan(all.back()[0].pv.move[0])) << moves;
    }
    quit(engine, answerTime);
}
