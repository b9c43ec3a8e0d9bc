// The shipped suites read cleanly: every line is a position the runner and the engines
// can take, with legal key moves written as the runner writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/play.hpp"
#include "runner/judge.hpp"
#include "runner/text.hpp"
#include "runner_helpers.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

std::vector<std::string> positionLines(const std::string& path) {
    std::vector<std::string> out;
    for (std::string line : lines(readFile(path)))
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

}  // namespace

TEST(TacticsSuite, EveryLineHasALegalKeyMoveAndItsOwnId) {
    const auto list = positionLines(sourceDir() + "/suites/tactics.epd");
    ASSERT_FALSE(list.empty());
    auto board = std::make_unique<Board>();
    std::set<std::string> ids, positions;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string& line = list[i];
        SCOPED_TRACE(line);
        ASSERT_EQ(board->read(line).refused, nullptr);
        EXPECT_EQ(board->isGameOver(), Result::game);
        EXPECT_GE(play::countLegal(*board), 2u);
        EXPECT_TRUE(positions.insert(board->toFen()).second) << "the position comes twice";

        const auto bm = words(operationValue(line, "bm"));
        ASSERT_EQ(bm.size(), 1u) << "one key move";
        const Move m = fromSan(bm[0], *board);
        ASSERT_NE(m, 0);
        EXPECT_TRUE(board->isLegal(m));
        EXPECT_EQ(toSan(m, *board), bm[0]);

        char id[40];
        std::snprintf(id, sizeof id, "\"kovalt.tactics.%03zu\"", i + 1);
        EXPECT_EQ(std::string(strip(operationValue(line, "id"))), id);
        EXPECT_TRUE(ids.insert(id).second);

        const std::string_view dm = strip(operationValue(line, "dm"));
        if (!dm.empty()) {
            EXPECT_GE(std::stoi(std::string(dm)), 2) << "a mate in one needs no search";
        }
    }
}

// The mate suites: a mate in 1 to 5 moves in every line, each key a legal move; a key of
// a mate in one mates on the board. (That each "dm" is exact was checked when the suites
// were made: docs/mates.md.)
struct MateSuite {
    const char* name;  // of the test case
    const char* file;
    const char* idPrefix;
    size_t leastLines;
    int leastMoves;    // the shortest mate a line may hold
    double quietShare;  // at least this share of the judge's keys is quiet
};

void PrintTo(const MateSuite& suite, std::ostream* out) { *out << suite.file; }

class MateSuites : public ::testing::TestWithParam<MateSuite> {};

TEST_P(MateSuites, EveryLineHasItsMateAndLegalKeys) {
    const MateSuite& suite = GetParam();
    const auto list = positionLines(sourceDir() + "/suites/" + suite.file);
    ASSERT_GE(list.size(), suite.leastLines);
    auto board = std::make_unique<Board>();
    std::set<std::string> positions;
    int quiet = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string& line = list[i];
        SCOPED_TRACE(line);
        ASSERT_EQ(board->read(line).refused, nullptr);
        EXPECT_EQ(board->isGameOver(), Result::game);
        EXPECT_TRUE(positions.insert(board->toFen()).second) << "the position comes twice";

        const int dm = std::stoi(std::string(strip(operationValue(line, "dm"))));
        EXPECT_GE(dm, suite.leastMoves);
        EXPECT_LE(dm, 5);
        const auto bm = words(operationValue(line, "bm"));
        ASSERT_FALSE(bm.empty());
        for (const std::string_view san : bm) {
            const Move m = fromSan(san, *board);
            ASSERT_NE(m, 0) << san;
            EXPECT_TRUE(board->isLegal(m)) << san;
            EXPECT_EQ(toSan(m, *board), san);
            if (dm == 1) {
                board->update(m);
                EXPECT_TRUE(board->inCheck() && board->isGameOver() != Result::game) << san << " does not mate";
                board->restore(m);
            }
        }
        quiet += strip(operationValue(line, "c1")) == "\"quiet\"";

        char id[48];
        std::snprintf(id, sizeof id, "\"%s.%03zu\"", suite.idPrefix, i + 1);
        EXPECT_EQ(std::string(strip(operationValue(line, "id"))), id);
    }
    EXPECT_GE(quiet, static_cast<int>(suite.quietShare * static_cast<double>(list.size())))
        << "quiet keys, as problems have";
}

INSTANTIATE_TEST_SUITE_P(Suites, MateSuites,
                         ::testing::Values(MateSuite{"Mates", "mates.epd", "kovalt.mates", 100, 1, 1.0 / 3},
                                           MateSuite{"MatesHard", "mates-hard.epd", "kovalt.mates-hard", 40, 2, 0.0}),
                         [](const ::testing::TestParamInfo<MateSuite>& suite) { return std::string(suite.param.name); });
