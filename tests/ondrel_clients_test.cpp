// Real clients driving the engine: the project's runner through a shipped suite, and
// Debian's polyglot adapter playing a game with xboard commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "board/board.hpp"
#include "board/move.hpp"
#include "ondrel_helpers.hpp"
#include "runner_helpers.hpp"
#include "session.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

std::string polyglot() {
    for (const std::string path : {"/usr/games/polyglot", "/usr/bin/polyglot"})
        if (::access(path.c_str(), X_OK) == 0) return path;
    return {};
}

}  // namespace

// The runner here gives the engine's start the tests' engineStart: a sanitizer build on
// a loaded machine can take longer than the minute a user's engine gets.
TEST(OndrelClients, TheRunnerTakesOndrelThroughTheSuite) {
    TempDir dir;
    const Outcome run = runKovalt(dir, {"--engine", ondrel().path, "--file", sourceDir() + "/suites/kovalt.epd", "--depth", "3", "--hash", "1"},
                                  binaryDir() + "/tests/patient_kovalt", runLimit + engineStart);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_FALSE(out.empty());
    // The summary line closes the report: every position was answered.
    EXPECT_TRUE(startsWith(out.back(), "epd: ")) << out.back();
    EXPECT_NE(out.back().find("problems"), std::string::npos);
}

TEST(OndrelClients, PolyglotPlaysAGameWithXboardCommands) {
    const std::string adapter = polyglot();
    if (adapter.empty()) GTEST_SKIP() << "polyglot is not installed";
    TempDir dir;
    Session client(adapter, {"-noini", "-ec", ondrel().path}, dir.path().string());
    ASSERT_TRUE(client.started());
    client.send("xboard");
    client.send("protover 2");
    // The adapter says "done" once the engine it started has said "uciok": a start.
    ASSERT_TRUE(client.readUntil([](const std::string& l) { return l == "feature done=1"; }, engineStart).found);
    client.send("new");
    client.send("sd 3");

    Board board;
    constexpr int plies = 16;
    for (int ply = 0; ply < plies; ++ply) {
        // The engine plays whichever side is to move.
        client.send("go");
        const auto answer = client.readUntil([](const std::string& l) {
            return startsWith(l, "move ") || startsWith(l, "1-0") || startsWith(l, "0-1") || startsWith(l, "1/2-1/2");
        });
        ASSERT_TRUE(answer.found) << "ply " << ply;
        for (const std::string& line : answer.lines) {
            EXPECT_FALSE(startsWith(line, "Illegal") || startsWith(line, "Error") || startsWith(line, "tellusererror") ||
                         startsWith(line, "telluser"))
                << line;
        }
        if (!startsWith(answer.last(), "move ")) break;  // the game is over
        const std::string text = answer.last().substr(5);
        const Move m = fromPan(text);
        ASSERT_TRUE(board.isLegal(m)) << "ply " << ply << ": " << text << " in " << board.toFen();
        board.update(m);
    }
    EXPECT_GT(board.ply, 0);
    client.send("quit");
    EXPECT_TRUE(client.waitExit(slowdown * 5000ms).has_value());
}
