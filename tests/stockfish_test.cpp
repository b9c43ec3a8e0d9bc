// The runner against a real engine: Debian's stockfish on the shipped suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "runner_helpers.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// Looks in three install locations in turn and gives the first that is executable. An empty string
// means none was found, and SetUp turns that into a skip.
std::string stockfish() {
    for (const char* path : {"/usr/games/stockfish", "/usr/bin/stockfish", "/usr/local/bin/stockfish"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

std::string suite() { return sourceDir() + "/suites/kovalt.epd"; }

// The suite's position lines that the runner judges (those whose FEN reads), without
// their line ends.
std::vector<std::string> positions() {
    // Builds, in file order, the list that the runner's per-position output and debug log are
    // matched against. One Board reads every line in turn.
    std::vector<std::string> out;
    Board board;
    for (std::string line : lines(readFile(suite()))) {
        // A trailing carriage return is dropped so that a suite with CRLF line ends yields the
        // same positions. Blank lines and lines starting with '#' are not positions.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        ::testing::internal::CaptureStderr();
        // A FEN that does not read makes Board::read complain on standard error. Capturing around
        // the call keeps that out of the test log, and the captured text is thrown away.
        const bool reads = !board.read(line).refused;
        ::testing::internal::GetCapturedStderr();
        if (reads) out.push_back(line);
    }
    return out;
}

// The moves of one operation ("bm" or "am"), read on the board.
std::vector<Move> operationMoves(const std::string& line, const std::string& name, const Board& board) {
    std::vector<Move> moves;
    // Only the first " name " with a blank on each side counts, so "bm" is not matched inside
    // another word. Example: in "... - bm Bb5; c0 ...", at is the blank before "bm", begin = at +
    // 4 lands on "Bb5", and end is the ';', so the one move read is Bb5. With no such operation
    // the list stays empty.
    for (size_t at = line.find(' ' + name + ' '); at != std::string::npos;) {
        const size_t begin = at + name.size() + 2, end = line.find(';', begin);
        std::istringstream words(line.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        for (std::string word; words >> word;) moves.push_back(fromSan(word, board));
        break;
    }
    return moves;
}

struct Tallies {
    int found = 0, problems = 0;
};

// "N name found / M problems" out of the summary line.
Tallies summaryTally(const std::string& summary, const std::string& name) {
    std::smatch m;
    Tallies t;
    // The name goes into the pattern as it stands, so it must hold no regex special characters;
    // "best moves" and "bad Moves" hold none. For "epd:  12 best moves found / 30 problems
    // (40.00%);" this gives found 12 and problems 30. With no match, both stay zero.
    if (std::regex_search(summary, m, std::regex(" (\\d+) " + name + " found / (\\d+) problems"))) {
        t.found = std::stoi(m[1]);
        t.problems = std::stoi(m[2]);
    }
    return t;
}

class Stockfish : public ::testing::Test {
protected:
    void SetUp() override {
        engine = stockfish();
        if (engine.empty()) GTEST_SKIP() << "stockfish is not installed";
    }
    std::string engine;
    TempDir dir;
};

}  // namespace

TEST_F(Stockfish, SuiteOutputShape) {
    // Only a node limit of 3000 is set, so the banner shows depth 127 and an infinite time.
    const Outcome r = runKovalt(dir, {"--engine", engine, "--file", suite(), "--nodes", "3000", "--hash", "16"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    const size_t n = positions().size();
    // The lines are the banner, the engine name, one result per readable position, a rule of 66
    // dashes and the summary, n + 4 in all.
    ASSERT_EQ(out.size(), n + 4);
    EXPECT_EQ(out[0], "*** " + binaryDir() + "/kovalt threads: 1 depth: 127 time: inf, nodes: 3000 memory: 16 MB ***");
    EXPECT_TRUE(std::regex_match(out[1], std::regex("Stockfish .* used for analysis"))) << out[1];
    // A result line holds the move found, optional expected and unexpected lists, an optional mate
    // clause, then one or more "N kind found / M problems (p%);" tallies.
    const std::regex result(R"(found \S+(; expected = \[.*\])?(; unexpected = \[.*\])?(; mated? in \d+, (better )?)"
                            R"((found in \d+|not found( in \d+)?))?: ( \d+ (best moves|bad Moves|mates) found / \d+ )"
                            R"(problems \(\d+\.\d\d%\);)*)");
    for (size_t i = 2; i < n + 2; ++i) EXPECT_TRUE(std::regex_match(out[i], result)) << out[i];
    EXPECT_EQ(out[n + 2], std::string(66, '-'));
    EXPECT_TRUE(std::regex_match(out[n + 3], std::regex(R"(epd:  \d+ best moves found / \d+ problems \(\d+\.\d\d%\);)"
                                                        R"( \d+ bad Moves found / \d+ problems \(\d+\.\d\d%\);)"
                                                        R"( \d+ mates found / \d+ problems \(\d+\.\d\d%\);)"
                                                        R"( \d+ nodes in \d+\.\d{3}s \(\d+ nps\), depth = \d+\.\d\d,)"
                                                        R"( locktime = \d+\.\d{3}s)")))
        << out[n + 3];
    // The one bad FEN line of the suite is reported and left out.
    EXPECT_NE(r.err.find("error Bad FEN! bad piece:"), std::string::npos);
    EXPECT_NE(r.err.find("kovalt.epd:44: the FEN does not read (bad piece); it is neither sent to the engine nor judged"),
              std::string::npos)
        << r.err;
}

TEST_F(Stockfish, TalliesAgreeWithTheDebugLog) {
    // --debug writes a log named kovalt-... into the working directory, and -q cuts standard
    // output to the four summary lines. The test recounts the tallies from that log on its own.
    const Outcome r = runKovalt(dir, {"-e", engine, "-f", suite(), "-n", "5000", "-H", "16", "--debug", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("kovalt-")) log = readFile(entry.path());
    std::vector<Move> answers;
    // Each log line holding "> bestmove" gives one engine answer in coordinate notation, read with
    // fromPan.
    const std::regex bestmove(R"(^.*> bestmove (\S+).*$)");
    for (const auto& line : lines(log)) {
        std::smatch m;
        if (std::regex_match(line, m, bestmove)) answers.push_back(fromPan(m[1].str()));
    }
    const auto list = positions();
    // Answers pair with positions by order, so the counts must match before answers[i] is used.
    ASSERT_EQ(answers.size(), list.size());

    Tallies best, avoid;
    auto board = std::make_unique<Board>();
    for (size_t i = 0; i < list.size(); ++i) {
        board->set(list[i]);
        auto judge = [&](const char* name, Tallies& t) {
            const auto moves = operationMoves(list[i], name, *board);
            // A position without this operation is no problem for it. One with it counts once, and
            // as found at most once, however many of its moves match.
            if (moves.empty()) return;
            ++t.problems;
            for (Move m : moves)
                if (m != 0 && m == answers[i]) {
                    ++t.found;
                    break;
                }
        };
        judge("bm", best);
        judge("am", avoid);
    }
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u);  // banner, engine name, rule, summary
    const Tallies kovaltBest = summaryTally(out[3], "best moves"), kovaltAvoid = summaryTally(out[3], "bad Moves");
    EXPECT_EQ(kovaltBest.found, best.found);
    EXPECT_EQ(kovaltBest.problems, best.problems);
    EXPECT_EQ(kovaltAvoid.found, avoid.found);
    EXPECT_EQ(kovaltAvoid.problems, avoid.problems);
    // Requiring more than 20 best-move problems keeps the comparisons from agreeing merely on
    // zeros.
    EXPECT_GT(best.problems, 20);
}

TEST_F(Stockfish, VerboseMeaAndLoops) {
    // Both lines end in CRLF. The first carries c0 points for the MEA score, and the second is a
    // mate in one.
    writeFile(dir / "two.epd",
              "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; c0 \"Bb5=10, Bc4=8, d4=8\";\r\n"
              "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - dm 1; bm Rd8#;\r\n");
    // With -l 2 each position is searched twice, so each per-search line below is expected four
    // times and the mate line twice.
    const Outcome r = runKovalt(dir, {"-e", engine, "-f", dir / "two.epd", "-d", "6", "-H", "16", "-v", "-M", "-l", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    auto countLines = [&](const std::regex& pattern) {
        return std::count_if(out.begin(), out.end(), [&](const std::string& l) { return std::regex_match(l, pattern); });
    };
    EXPECT_EQ(countLines(std::regex("depth mpv score     nodes       time     speed  pv")), 4);
    EXPECT_EQ(countLines(std::regex("bestmove \\S+")), 4);
    EXPECT_EQ(countLines(std::regex("total: \\d+ nodes in .*")), 4);
    EXPECT_EQ(countLines(std::regex("MEA: .*")), 4);
    EXPECT_EQ(countLines(std::regex("found Rd8#; expected = \\[\"Rd8#\"\\]; mate in 1, found in 1: .*")), 2);
    EXPECT_EQ(countLines(std::regex("  6   1   .*")), 4);  // depth 6 reached in each search
    EXPECT_GE(countLines(std::regex("  \\d   1   \\+M1 +\\d+   00:00\\.\\d{3}  .* 1\\.Rd8# ")), 2);
    // Both passes over the mate count, giving 2 of 2 problems. The MEA maximum of 20 is twice the
    // top c0 value of 10.
    EXPECT_TRUE(std::regex_match(out.back(), std::regex(".*mates found / 2 problems \\(100\\.00%\\);.*, MEA:\\d+/20 .*")))
        << out.back();
}
