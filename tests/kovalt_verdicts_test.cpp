// The kovalt program's verdicts on what an engine reports: its scores against a "dm"
// line and the lock time that the time bonus weighs, end to end with scripted engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner_helpers.hpp"

using namespace kovalt::testing;

namespace {

class KovaltVerdicts : public ScriptedRun {};

const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// White mates in one with Qb7; "dm 2" asks for a mate in two or shorter.
const char* const mateInTwo = "k7/8/2K5/8/8/8/8/1Q6 w - - dm 2;";

}  // namespace

// A centipawn score, however large, is a pawn figure and no mate; a mate count beyond
// the longest mate is held there, a mate of the same side; "dm" counts only a mate the
// engine announced for itself, as short as asked or shorter.
TEST_F(KovaltVerdicts, ScoresAgainstAMateInTwo) {
    const struct {
        const char* score;
        const char* column;  // the table's score column
        const char* verdict;
        bool found;
    } cases[] = {
        {"cp 250", "  +2.50  ", "not found", false},
        {"cp 29996", "+290.00  ", "not found", false},
        {"cp 31744", "+290.00  ", "not found", false},
        {"cp 99999999999", "+290.00  ", "not found", false},
        {"cp -99999999999", "-290.00  ", "not found", false},
        {"mate 1", "  +M1    ", "better found in 1", true},
        {"mate 2", "  +M2    ", "found in 2", true},
        {"mate 3", "  +M3    ", "not found in 3", false},
        {"mate 20000", "  +M500    ", "not found", false},
        {"mate 9223372036854775807", "  +M500    ", "not found", false},
        {"mate -1", "  -M-1    ", "not found", false},
        {"mate -9223372036854775808", "  -M-499    ", "not found", false},
    };
    const std::string epd = file(std::string(mateInTwo) + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        const std::string path =
            engine("on go\ninfo depth 5 score " + std::string(c.score) + " time 100 nodes 1000 pv b1b7\nbestmove b1b7\n");
        const Outcome r = run({"-e", path, "-f", epd, "-v"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const auto out = lines(r.out);
        const auto row = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("  5   1 "); });
        ASSERT_NE(row, out.end()) << r.out;
        EXPECT_TRUE(row->starts_with("  5   1 " + std::string(c.column) + "   1000   00:00.100")) << *row;
        const std::string tally = c.found ? " 1 mates found / 1 problems (100.00%);" : " 0 mates found / 1 problems (0.00%);";
        EXPECT_EQ(count(out, "found Qb7#; mate in 2, " + std::string(c.verdict) + ": " + tally), 1u) << r.out;
    }
}

// A "dm" that is no positive count asks for nothing the engine could find: it is
// reported with its place and the line gets no mate verdict.
TEST_F(KovaltVerdicts, MateCountThatIsNotPositiveIsReported) {
    const std::string path = engine("on go\ninfo depth 5 score mate 1 time 100 nodes 1000 pv b1b7\nbestmove b1b7\n");
    const std::string board = "k7/8/2K5/8/8/8/8/1Q6 w - - bm Qb7#; dm ";
    const std::string epd = file(board + "0;\n" + board + "-3;\n" + board + "x;\n" + board + "2;\n");
    const Outcome r = run({"-e", path, "-f", epd});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, epd + ":1: '0' in dm is not a positive number of moves: no mate verdict for this position\n" + epd +
                         ":2: '-3' in dm is not a positive number of moves: no mate verdict for this position\n" + epd +
                         ":3: 'x' in dm is not a number of moves: no mate verdict for this position\n");
    const auto out = lines(r.out);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out.back().starts_with("epd:  4 best moves found / 4 problems (100.00%); 1 mates found / 1 problems "
                                       "(100.00%);"))
        << out.back();
}

// The lock time is when the answer came to lead for good: the "time" of the first line
// of MultiPV line 1 in the unbroken run, up to "bestmove", that begins with it. The
// summary's "locktime" and the time bonus of a 1 s search weigh it: 3 at 10 ms or less,
// 1 from 0.8 s on.
TEST_F(KovaltVerdicts, LockTimeAndTheBonus) {
    const std::string epd = file(std::string(start) + " c0 \"e4=10, d4=5\";\n");
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* lockTime;
        const char* mea;
    } cases[] = {
        {"settled early",
         {"depth 1 score cp 20 time 100 nodes 100 pv e2e4", "depth 2 score cp 25 time 500 nodes 500 pv e2e4 e7e5",
          "depth 3 score cp 30 time 900 nodes 900 pv e2e4 e7e5 g1f3"},
         "0.100", "MEA: 19/30 (64.97%)"},
        {"changed late",
         {"depth 1 score cp 20 time 100 nodes 100 pv d2d4", "depth 2 score cp 25 time 500 nodes 500 pv d2d4 d7d5",
          "depth 3 score cp 30 time 900 nodes 900 pv e2e4 e7e5"},
         "0.900", "MEA: 10/30 (33.33%)"},
        {"led, lost the lead and took it back",
         {"depth 1 score cp 20 time 100 nodes 100 pv e2e4", "depth 2 score cp 25 time 300 nodes 300 pv d2d4",
          "depth 3 score cp 30 time 600 nodes 600 pv e2e4 e7e5"},
         "0.600", "MEA: 11/30 (37.71%)"},
        {"a MultiPV line 2 and a line without a pv in between",
         {"depth 1 score cp 20 time 100 nodes 100 pv e2e4", "depth 1 multipv 2 score cp 10 time 300 nodes 300 pv d2d4",
          "depth 2 score cp 25 time 400 nodes 400", "depth 3 score cp 30 time 800 nodes 800 pv e2e4 e7e5"},
         "0.100", "MEA: 19/30 (64.97%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = "on go\n";
        for (const auto& line : c.lines) script += "info " + line + "\n";
        const std::string path = engine(script + "bestmove e2e4\n");
        const Outcome r = run({"-e", path, "-f", epd, "-t", "1", "-M", "-b"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const auto out = lines(r.out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(count(out, std::string(c.mea) + ", " + (c.mea + 5)), 1u) << r.out;
        EXPECT_NE(out.back().find(std::string(", locktime = ") + c.lockTime + "s, MEA:" + (c.mea + 5)),
                  std::string::npos)
            << out.back();
    }
}
