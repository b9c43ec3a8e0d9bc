// The real engine under a memory limit (ulimit -v in the shell that starts it): threads
// that cannot start, a table that grows and settings that cannot be had cost no searched
// answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "ondrel_helpers.hpp"

using namespace kovalt::testing;

namespace {

// The engine started by a shell that first limits its address space to `kb` kilobytes.
std::vector<std::string> limitedTo(int kb) {
    return {"-c", "ulimit -v " + std::to_string(kb) + " && exec " + ondrel().path};
}

// A sanitizer reserves terabytes of address space for itself: no limit fits it.
bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// The engine's address space in kilobytes (VmSize), 0 when it cannot be read.
long addressSpaceOf(const Session& engine) {
    std::ifstream status("/proc/" + std::to_string(engine.pid()) + "/status");
    for (std::string line; std::getline(status, line);)
        if (startsWith(line, "VmSize:")) return std::atol(line.c_str() + 7);
    return 0;
}

// One command stream under a limit. A "go" is read up to its "bestmove"; any other
// command is followed by "isready" and read up to "readyok".
struct LimitedStream {
    const char* name;
    int kb;
    std::vector<std::string> commands;
    std::vector<std::string> said;  // texts that some "info error" line must hold
};

}  // namespace

// Every "go" answers the move its report chose, whatever memory a setting before it
// could not have: the setting is refused whole (its memory given back: the engine's
// address space is what it was before the command), a thread that cannot start is left
// out, and no search fails. Each refusal comes after a search, whose threads' stacks
// the C library keeps for the next threads (the threads that write a growing table
// take them from there rather than leave stacks of their own behind).
TEST(OndrelLimits, EveryGoAnswersItsReportedMoveWhateverMemoryIsRefused) {
    if (sanitized()) GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    const std::string table512 = "not enough memory for a table of 512 MB; the table keeps its size";
    const LimitedStream streams[] = {
        // Many threads, then a table that grows where the pawn caches of 64 tasks
        // cannot follow it, and searches after it.
        {"refused table",
         800000,
         {"setoption name Threads value 64", "position startpos moves e2e4 e7e5 g1f3", "go depth 6",
          "setoption name Hash value 256", "setoption name Hash value 512", "position startpos moves g2g4 e7e5 f2f3",
          "go depth 3", "go wtime 3000 btime 3000", "go depth 5"},
         {table512}},
        // Threads up beyond what memory holds, up within it, and down; a table too large.
        {"threads up and down",
         150000,
         {"position startpos moves e2e4", "go depth 6", "setoption name Threads value 256", "go depth 6",
          "setoption name Threads value 8", "go depth 6", "setoption name Threads value 64", "go depth 5",
          "setoption name Hash value 128", "setoption name Threads value 1", "go depth 6"},
         {"not enough memory for 256 search threads; the search keeps 1",
          "not enough memory for a table of 128 MB; the table keeps its size"}},
        // The clearing commands and a smaller table after a refused one.
        {"clear and shrink",
         800000,
         {"setoption name Threads value 64", "go depth 5", "setoption name Hash value 512",
          "setoption name Clear Hash", "go depth 5", "ucinewgame", "position startpos moves d2d4", "go depth 4",
          "setoption name Hash value 1", "setoption name Threads value 2", "go depth 6"},
         {table512}},
    };
    const std::regex report(R"(info depth \d+ .*nodes [1-9]\d* .*pv ([a-h][1-8][a-h][1-8][qrbn]?).*)");
    for (const LimitedStream& stream : streams) {
        SCOPED_TRACE(stream.name);
        Session engine(UciEngine{"/bin/sh"}, limitedTo(stream.kb));
        ASSERT_TRUE(engine.started());
        engine.send("isready");
        ASSERT_TRUE(engine.readUntil([](const std::string& l) { return l == "readyok"; }).found);
        std::vector<std::string> all;
        for (const std::string& command : stream.commands) {
            SCOPED_TRACE(command);
            const long before = addressSpaceOf(engine);
            engine.send(command);
            if (startsWith(command, "go")) {
                const auto answer = engine.readUntilPrefix("bestmove");
                ASSERT_TRUE(answer.found);
                all.insert(all.end(), answer.lines.begin(), answer.lines.end());
                // The answer is the first move of the last report's line.
                const auto last = std::find_if(answer.lines.rbegin(), answer.lines.rend(),
                                               [](const std::string& l) { return startsWith(l, "info depth"); });
                ASSERT_NE(last, answer.lines.rend());
                std::smatch m;
                ASSERT_TRUE(std::regex_match(*last, m, report)) << *last;
                EXPECT_EQ(bestOf(answer.last()), m[1].str());
                continue;
            }
            engine.send("isready");
            const auto ready = engine.readUntil([](const std::string& l) { return l == "readyok"; });
            ASSERT_TRUE(ready.found);
            all.insert(all.end(), ready.lines.begin(), ready.lines.end());
            if (countPrefix(ready.lines, "info error not enough memory") > 0) {
                // Refused whole: every block taken for it has gone back. (A kilobyte
                // or two of the allocator's may move; one pool of tasks is megabytes.)
                EXPECT_LE(std::labs(addressSpaceOf(engine) - before), 1024L);
            }
        }
        for (const std::string& text : stream.said)
            EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                    [&](const std::string& l) {
                                        return startsWith(l, "info error") && l.find(text) != std::string::npos;
                                    }))
                << text;
        for (const std::string& line : all) {
            EXPECT_EQ(line.find("search failed"), std::string::npos) << line;
            EXPECT_EQ(line.find("bad_alloc"), std::string::npos) << line;
        }
        quit(engine);
    }
}

// With eight threads wanted under a limit that holds a few of their stacks, every
// search runs on the threads that started, answers a searched move, and the engine
// says once how many threads it runs.
TEST(OndrelLimits, ThreadsThatCannotStartCostNoAnswer) {
    if (sanitized()) GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    Session engine(UciEngine{"/bin/sh"}, limitedTo(150000));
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
    Session engine(UciEngine{"/bin/sh"}, limitedTo(1400000));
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
