// The engine's table at the sizes users give it, through the real process: its memory
// is written before "readyok", given back when it shrinks, and the dates of its
// searches go round without a stall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ondrel_helpers.hpp"
#include "session.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

constexpr double megabyte = 1024.0 * 1024.0;

// Resident memory of the process in MB.
double residentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0 / megabyte;
    return -1;
}

bool ready(Session& engine) {
    engine.send("isready");
    return engine.readUntil([](const std::string& l) { return l == "readyok"; }).found;
}

}  // namespace

TEST(OndrelTable, IsWrittenBeforeReadyokAndGivenBackWhenItShrinks) {
    Session engine(ondrel());
    ASSERT_TRUE(ready(engine));
    ASSERT_GT(residentMb(engine.pid()), 0) << "no /proc here";
    // Every page of the table is written before "readyok": no search pays for its
    // first touch. (Resident memory counts the pages written.)
    constexpr int large = 512;
    engine.send("setoption name Hash value " + std::to_string(large));
    ASSERT_TRUE(ready(engine));
    EXPECT_GE(residentMb(engine.pid()), 0.95 * large);
    engine.send("ucinewgame");
    ASSERT_TRUE(ready(engine));
    const double afterNewGame = residentMb(engine.pid());
    EXPECT_GE(afterNewGame, 0.95 * large);
    // A smaller table gives its memory back.
    engine.send("setoption name Hash value 1");
    ASSERT_TRUE(ready(engine));
    EXPECT_LE(residentMb(engine.pid()), afterNewGame - 0.9 * (large - 1));
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(slowdown * 20000ms), std::optional<int>(0));
}

TEST(OndrelTable, DatesGoRoundWithoutAStall) {
    // The dates of the searches go round every 63 searches. Rewriting the entries then
    // cost seconds at this size (and more at larger ones); every answer here comes
    // within a bound far above what a depth-1 search takes.
    Session engine(ondrel());
    engine.send("setoption name Hash value 1024");
    ASSERT_TRUE(ready(engine));
    const std::string moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string position = "position startpos moves";
    for (int i = 0; i < 130; ++i) {
        engine.send(position);
        engine.send("go depth 1");
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 1000ms);
        ASSERT_TRUE(answer.found) << "search " << i + 1;
        position += " " + moves[i % 4];
    }
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(slowdown * 20000ms), std::optional<int>(0));
}
