// The real engine's time plan over several searches: what one game's clock shows about
// the reply's cost, and what other games' clocks and single stalls must not.
// The plans are read from the engine's log, one "time>" line a search.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "ondrel_helpers.hpp"

using namespace kovalt::testing;

namespace {

struct Plan {
    double clock;  // seconds left, as the "go" gave them
    double max;    // the budget planned
};

// The plans of the log's "time>" lines, in order.
std::vector<Plan> plans(const std::string& log) {
    std::vector<Plan> out;
    const std::regex line(R"(time> ([0-9.e+-]+)/[0-9]+\+[0-9.e+-]+ -> time\.max: ([0-9.e+-]+),)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    return out;
}

// An engine that logs into its own directory.
struct LoggedEngine {
    TempDir dir;
    Session engine{ondrel(), {}, dir.path().string()};

    LoggedEngine() { engine.send("setoption name Log value true"); }

    // Sends the position and the "go"; the answer's move and the seconds it took.
    std::pair<std::string, double> search(const std::string& position, const std::string& go) {
        engine.send(position);
        const auto start = std::chrono::steady_clock::now();
        engine.send(go);
        const auto answer = engine.readUntilPrefix("bestmove");
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(answer.found) << go;
        return {answer.found ? bestOf(answer.last()) : std::string(), took};
    }

    std::vector<Plan> finish() {
        quit(engine);
        return plans(readFile(dir / ("engine-" + std::to_string(engine.pid()) + ".log")));
    }
};

// A game clock, the same for both sides. The node limit keeps the searches short: the
// plan is made and logged all the same.
std::string clockWords(double seconds, const std::string& rest = "") {
    const std::string ms = std::to_string(static_cast<long long>(seconds * 1000));
    return "go wtime " + ms + " btime " + ms + rest + " nodes 5000";
}

}  // namespace

// Two games in one process, a search of each in turn, "ucinewgame" before each: the
// clock of one game says nothing about the reply's cost in the other. A fresh process
// plans 1.475 s at 60 s; whatever this machine's load, no plan there is below 0.5 s.
TEST(OndrelClock, TwoGamesInTurnEachPlanFromTheirOwnClock) {
    LoggedEngine e;
    for (int i = 0; i < 4; ++i)
        for (const double clock : {180 - 3.0 * i, 60 - 1.5 * i}) {
            e.engine.send("ucinewgame");
            e.search("position startpos", clockWords(clock));
        }
    const std::vector<Plan> p = e.finish();
    ASSERT_EQ(p.size(), 8u);
    for (const Plan& plan : p) EXPECT_GT(plan.max, 0.5) << "at " << plan.clock << " s";
}

// One odd figure never counts alone: a 180 s game whose interface charged its first
// move 0.6 s more than it took, and a new game after a move of a slower one. A fresh
// game plans 4.475 s at 180 s; counted, the stall (0.5 s, the most a figure counts)
// would keep half the clock for the replies to come and plan 2.25 s. The replies' true
// cost on a busy machine (a tenth of a second and more in a sanitizer build) stays
// well above that.
TEST(OndrelClock, OneStallDoesNotStarveTheMovesAfterIt) {
    LoggedEngine e;
    const std::vector<std::string> replies = {"g8f6", "b8c6"};
    std::string moves;
    double clock = 180;
    for (int move = 0; move < 3; ++move) {
        const auto [best, took] = e.search("position startpos" + (moves.empty() ? "" : " moves" + moves), clockWords(clock));
        ASSERT_FALSE(best.empty());
        clock -= took + (move == 0 ? 0.6 : 0.0);
        if (move < 2) moves += " " + best + " " + replies[static_cast<size_t>(move)];
    }
    e.engine.send("ucinewgame");
    e.search("position startpos", clockWords(540, " winc 6000 binc 6000"));
    e.engine.send("ucinewgame");
    const auto [best, took] = e.search("position startpos", clockWords(180));
    e.search("position startpos moves " + best + " g8f6", clockWords(180 - took));
    const std::vector<Plan> p = e.finish();
    ASSERT_EQ(p.size(), 6u);
    for (const size_t i : {1, 2, 4, 5}) EXPECT_GT(p[i].max, 0.6 * p[i].clock / 40) << "search " << i;
}
