// The real engine under a memory limit (ulimit -v in the shell that starts it): threads
// that cannot start and a table that grows cost no searched answer.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ondrel_helpers.hpp"

using namespace kovalt::testing;

namespace {

// The engine started by a shell that first limits its address space to `kb` kilobytes.
std::vector<std::string> limitedTo(int kb) {
    return {"-c", "ulimit -v " + std::to_string(kb) + " && exec " + ondrel()};
}

// A sanitizer reserves terabytes of address space for itself: no limit fits it.
bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

}  // namespace

// With eight threads wanted under a limit that holds a few of their stacks, every
// search runs on the threads that started, answers a searched move, and the engine
// says once how many threads it runs.
TEST(OndrelLimits, ThreadsThatCannotStartCostNoAnswer) {
    if (sanitized()) GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    Session engine("/bin/sh", limitedTo(150000));
    ASSERT_TRUE(engine.started());
    engine.send("setoption name Threads value 8");
    std::vector<std::string> all;
    const std::regex searched(R"(info depth 6 .*nodes [1-9]\d* .*pv [a-h][1-8][a-h][1-8].*)");
    for (int search = 0; search < 4; ++search) {
        engine.send("position startpos moves e2e4 e7e5");
        engine.send("go depth 6");
        const auto answer = engine.readUntilPrefix("bestmove");
        ASSERT_TRUE(answer.found) << search;
        ASSERT_GE(answer.lines.size(), 2u);
        EXPECT_TRUE(std::regex_match(answer.lines[answer.lines.size() - 2], searched))
            << answer.lines[answer.lines.size() - 2];
        EXPECT_NE(bestOf(answer.last()), "0000");
        all.insert(all.end(), answer.lines.begin(), answer.lines.end());
    }
    const auto said = std::count_if(all.begin(), all.end(), [](const std::string& l) {
        return startsWith(l, "info error") && l.find("search thread") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(countPrefix(all, "info error search failed"), 0u);
    quit(engine);
}

// A table grows wherever a table of the new size fits: 512 MB to 1024 MB under a limit
// that does not hold both at once. A size that cannot be had keeps the old table.
TEST(OndrelLimits, ATableGrowsWhereTheNewSizeFits) {
    if (sanitized()) GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    Session engine("/bin/sh", limitedTo(1400000));
    ASSERT_TRUE(engine.started());
    const auto ready = [&](const std::string& line) {
        engine.send(line);
        engine.send("isready");
        return engine.readUntil([](const std::string& l) { return l == "readyok"; });
    };
    for (const char* size : {"512", "1024"}) {
        const auto answer = ready(std::string("setoption name Hash value ") + size);
        ASSERT_TRUE(answer.found) << size;
        EXPECT_EQ(answer.lines.size(), 1u) << size << ": " << answer.lines.front();
    }
    engine.send("go depth 5");
    ASSERT_TRUE(engine.readUntilPrefix("bestmove").found);
    const auto refused = ready("setoption name Hash value 4096");
    ASSERT_TRUE(refused.found);
    ASSERT_EQ(refused.lines.size(), 2u);
    EXPECT_EQ(refused.lines.front(), "info error not enough memory for a table of 4096 MB; the table keeps its size");
    engine.send("go depth 5");
    const auto answer = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(countPrefix(answer.lines, "info error"), 0u);
    quit(engine);
}
