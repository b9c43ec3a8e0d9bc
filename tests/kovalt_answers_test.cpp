// What the kovalt program takes from an engine's answer, end to end with scripted
// engines: the newest scored line of the main line is the engine's word, a line
// without its own time is as old as the search when it came, and an answer that is no
// move is shown as the engine wrote it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner_helpers.hpp"

using namespace kovalt::testing;

namespace {

class KovaltAnswers : public ScriptedRun {
protected:
    // The summary's mean lock time, in seconds; -1 when the summary has none.
    static double lockTime(const Outcome& r) {
        const std::string key = "locktime = ";
        const size_t at = r.out.rfind(key);
        return at == std::string::npos ? -1 : std::stod(r.out.substr(at + key.size()));
    }
};

const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// White mates in one with Qb7; "dm 2" asks for a mate in two or shorter.
const char* const mateInTwo = "k7/8/2K5/8/8/8/8/1Q6 w - - dm 2;";

std::string script(const std::vector<std::string>& lines, const std::string& answer) {
    std::string text = "on go\n";
    for (const auto& line : lines) text += line + "\n";
    return text + answer + "\n";
}

}  // namespace

// Engines send several lines at one depth and one time when the move or the score
// changes: the last scored line is the word, whatever its depth and time, and a line
// without depth and time counts too. A mate that is only an upper bound ("at most this
// mate") proves none; a lower bound ("this mate or a shorter one") proves it. A line
// without a score (the last count of nodes) is no word on the score.
TEST_F(KovaltAnswers, TheLastScoredLineIsTheWord) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* verdict;
        const char* nodes;  // the summary's count: the last scored line's
    } cases[] = {
        {"a mate after a centipawn score at one depth and time",
         {"info depth 5 score cp 300 time 100 nodes 1000 pv b1b2", "info depth 5 score mate 1 time 100 nodes 1100 pv b1b7"},
         "better found in 1", "1100"},
        {"a centipawn score after a mate at one depth and time",
         {"info depth 5 score mate 1 time 100 nodes 1000 pv b1b7", "info depth 5 score cp 300 time 100 nodes 1100 pv b1b7"},
         "not found", "1100"},
        {"a shallower line after a deeper one",
         {"info depth 6 score cp 300 time 100 nodes 1000 pv b1b2", "info depth 5 score mate 2 time 100 nodes 1100 pv b1b7"},
         "found in 2", "1100"},
        {"a line without depth and time", {"info score mate 2 pv b1b7"}, "found in 2", "0"},
        {"a line without depth and time after a full one",
         {"info depth 5 score cp 300 time 100 nodes 1000 pv b1b2", "info score mate 1 pv b1b7"}, "better found in 1",
         "1000"},
        {"a mate that is an upper bound",
         {"info depth 5 score mate 1 time 100 nodes 1000 pv b1b7",
          "info depth 6 score mate 1 upperbound time 100 nodes 1100 pv b1b7"},
         "not found", "1100"},
        {"a mate that is a lower bound", {"info depth 6 score mate 1 lowerbound time 100 nodes 1100 pv b1b7"},
         "better found in 1", "1100"},
        {"a line without a score after the last scored one",
         {"info depth 5 score mate 1 time 100 nodes 1100 pv b1b7", "info depth 5 time 100 nodes 1200 nps 12000"},
         "better found in 1", "1100"},
    };
    const std::string epd = file(std::string(mateInTwo) + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run({"-e", engine(script(c.lines, "bestmove b1b7")), "-f", epd});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const bool found = std::string(c.verdict).find("found in") != std::string::npos;
        const std::string tally = found ? " 1 mates found / 1 problems (100.00%);" : " 0 mates found / 1 problems (0.00%);";
        EXPECT_EQ(count(lines(r.out), "found Qb7#; mate in 2, " + std::string(c.verdict) + ": " + tally), 1u) << r.out;
        EXPECT_NE(r.out.find(tally + " " + c.nodes + " nodes in "), std::string::npos) << r.out;
    }
}

// The verbose table has a row for every scored line, a bound marked before its score.
TEST_F(KovaltAnswers, EveryScoredLineHasARowAndABoundIsMarked) {
    const std::string path = engine(script({"info depth 7 score cp 120 time 20 nodes 2000 pv b1b2",
                                            "info depth 7 score cp 490 lowerbound time 20 nodes 2100 pv b1b7",
                                            "info depth 7 score mate 1 time 20 nodes 2200 pv b1b7",
                                            "info depth 7 score mate 1 upperbound time 20 nodes 2300 pv b1b7"},
                                           "bestmove b1b7"));
    const Outcome r = run({"-e", path, "-f", file(std::string(mateInTwo) + "\n"), "-v"});
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    for (const char* row : {"  7   1   +1.20    2.000K  00:00.020  100.000K  1.Qb2 ",
                            "  7   1  ≥+4.90    2.100K  00:00.020  105.000K  1.Qb7# ",
                            "  7   1   +M1      2.200K  00:00.020  110.000K  1.Qb7# ",
                            "  7   1  ≤+M1      2.300K  00:00.020  115.000K  1.Qb7# "})
        EXPECT_EQ(count(out, row), 1u) << row << "\n" << r.out;
    EXPECT_EQ(count(out, "found Qb7#; mate in 2, not found:  0 mates found / 1 problems (0.00%);"), 1u) << r.out;
}

// A row of the table shows the record of its line: the depth, the nodes and the moves
// that a scored line leaves out stay as the line before said them, as the totals do.
TEST_F(KovaltAnswers, ARowShowsWhatItsLineLeftOutAsSaidBefore) {
    const std::string path = engine(script({"info depth 6 score cp 10 time 100 nodes 1000 pv e2e4",
                                            "info score cp 12 time 200"},
                                           "bestmove e2e4"));
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n"), "-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(lines(r.out), "  6   1   +0.12     1000   00:00.200    5.000K  1.e4 "), 1u) << r.out;
}

// The lock time follows every scored line too: the answer led from the second line of
// a depth, sent in the same millisecond as the first. The time bonus of a 1 s search
// weighs it.
TEST_F(KovaltAnswers, TheLockTimeFollowsLinesOfOneTime) {
    const std::string path = engine(script({"info depth 3 score cp 20 time 500 nodes 500 pv d2d4",
                                            "info depth 3 score cp 30 time 500 nodes 510 pv e2e4"},
                                           "bestmove e2e4"));
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " c0 \"e4=10, d4=5\";\n"), "-t", "1", "-M", "-b"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(count(lines(r.out), "MEA: 12/30 (40.48%), 12/30 (40.48%)"), 1u) << r.out;
    EXPECT_EQ(lockTime(r), 0.5) << r.out;
}

// A line without "time" is as old as the search when it came: the engine has shown
// the answer only after at least 300 ms, and that is its lock time, in the table and
// for the bonus, however busy the machine.
TEST_F(KovaltAnswers, ALineWithoutTimeIsTimedWhenItComes) {
    const std::string path = engine(script({"@sleep 300", "info depth 1 score cp 20 nodes 100 pv e2e4"}, "bestmove e2e4"));
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " c0 \"e4=10\";\n"), "-t", "1", "-M", "-b", "-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_GE(lockTime(r), 0.3) << r.out;
    // Shown after 0.3 s of a 1 s search, the move earns less than 1.5 of the bonus's 3.
    const size_t mea = r.out.find("\nMEA: ");
    ASSERT_NE(mea, std::string::npos) << r.out;
    EXPECT_LT(std::stoi(r.out.substr(mea + 6)), 15) << r.out;
    const auto out = lines(r.out);
    const auto row = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("  1   1 "); });
    ASSERT_NE(row, out.end()) << r.out;
    EXPECT_GE(std::stod(row->substr(27, 9).substr(3)), 0.3) << *row;
}

// An answer that is no move is shown as the engine wrote it, or as "none" when it wrote
// nothing after "bestmove"; it matches no move, and the table's "bestmove" line says the
// same.
TEST_F(KovaltAnswers, AnAnswerThatIsNoMoveIsShownAsTheEngineWroteIt) {
    const struct {
        const char* answer;
        const char* shown;
    } cases[] = {
        {"bestmove 0000", "0000"},
        {"bestmove (none)", "(none)"},
        {"bestmove xyz ponder e7e5", "xyz"},
        {"bestmove", "none"},
        {"bestmove e2e5", "e2e5"},
        // A word is a move only when it is exactly one: never the move its first
        // letters make.
        {"bestmove e2e4junk", "e2e4junk"},
        {"bestmove e2e4e7e5", "e2e4e7e5"},
        {"bestmove e2e4, ponder e7e5", "e2e4,"},
        {"bestmove e2e4qq", "e2e4qq"},
    };
    const std::string epd = file(std::string(start) + " bm e4;\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // With a move time: an engine whose answer were not taken would be stopped.
        const Outcome r = run({"-e", engine(script({}, c.answer)), "-f", epd, "-v", "-t", "1"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const auto out = lines(r.out);
        EXPECT_EQ(count(out, "bestmove " + std::string(c.shown)), 1u) << r.out;
        EXPECT_EQ(count(out, "found " + std::string(c.shown) +
                                 "; expected = [\"e4\"]:  0 best moves found / 1 problems (0.00%);"),
                  1u)
            << r.out;
    }
}

// A word that holds more than a move matches no move of "bm", "am" or "c0", and a pv
// holds the moves up to the first such word: the table shows no move the engine did
// not write as one.
TEST_F(KovaltAnswers, AWordThatHoldsMoreThanAMoveIsNoMove) {
    const std::string path =
        engine(script({"info depth 3 score cp 25 time 40 nodes 4000 pv e2e4 e7e5junk g1f3"}, "bestmove e2e4junk"));
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4; am e4; c0 \"e4=10\";\n"), "-v", "-M"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto out = lines(r.out);
    EXPECT_EQ(count(out, "found e2e4junk; expected = [\"e4\"]; unexpected = [\"e4\"]:  0 best moves found / 1 problems "
                         "(0.00%); 0 bad Moves found / 1 problems (0.00%);"),
              1u)
        << r.out;
    EXPECT_EQ(count(out, "MEA: 0/10 (0.00%), 0/10 (0.00%)"), 1u) << r.out;
    const auto row = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("  3   1"); });
    ASSERT_NE(row, out.end()) << r.out;
    EXPECT_TRUE(row->ends_with(" 1.e4 ")) << *row;
}

// In MEA mode a line without "c0" has no points to score: its MEA line says "none",
// and so does the summary of a run that had none.
TEST_F(KovaltAnswers, NoPointsToScoreReadsNone) {
    const std::string path = engine(script({"info depth 3 score cp 25 time 40 nodes 4000 pv e2e4"}, "bestmove e2e4"));
    const struct {
        std::string epd;
        std::vector<std::string> meaLines;
        std::string summaryEnd;
    } cases[] = {
        {std::string(start) + " bm e4;\n", {"MEA: none, none"}, ", MEA:none"},
        {std::string(start) + " bm e4;\n" + start + " c0 \"e4=10\";\n" + start + " bm e4;\n",
         {"MEA: none, none", "MEA: 10/10 (100.00%), 10/10 (100.00%)", "MEA: none, 10/10 (100.00%)"},
         ", MEA:10/10 (100.00%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epd);
        const Outcome r = run({"-e", path, "-f", file(c.epd), "-M"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> meaLines;
        for (const auto& line : lines(r.out))
            if (line.starts_with("MEA:")) meaLines.push_back(line);
        EXPECT_EQ(meaLines, c.meaLines) << r.out;
        EXPECT_TRUE(r.out.ends_with(c.summaryEnd + "\n")) << r.out;
    }
}
