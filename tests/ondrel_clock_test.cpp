// The real engine's time plan over several searches: what one game's clock shows about
// the reply's cost, and what other games' clocks and single stalls must not.
// The plans are read from the engine's log, one "time>" line a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <tuple>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "ondrel_helpers.hpp"

using namespace kovalt::testing;

namespace {

struct Plan {
    double clock;     // seconds left, as the "go" gave them
    double max;       // the budget planned
    double extra;     // the longer budget
    double moveTime;  // the "movetime" in seconds, -1 for none
};

// The plans of the log's "time>" lines, in order.
std::vector<Plan> plans(const std::string& log) {
    std::vector<Plan> out;
    const std::regex line(
        R"(time> ([0-9.e+-]+)/[0-9]+\+[0-9.e+-]+ -> time\.max: ([0-9.e+-]+), time\.extra: ([0-9.e+-]+)(, movetime: ([0-9.e+-]+))?)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                       (*it)[5].matched ? std::stod((*it)[5]) : -1.0});
    return out;
}

// An engine that logs into its own directory.
struct LoggedEngine {
    TempDir dir;
    Session engine{ondrel(), {}, dir.path().string()};

    LoggedEngine() { engine.send("setoption name Log value true"); }

    // Sends the position and the "go"; the answer's move and the seconds it took.
    std::pair<std::string, double> search(const std::string& position, const std::string& go) {
        const auto [line, took] = answer(position, go);
        return {bestOf(line), took};
    }

    // Sends the position (if any) and the command; the "bestmove" line and the seconds
    // from the command to it.
    std::pair<std::string, double> answer(const std::string& position, const std::string& command) {
        if (!position.empty()) engine.send(position);
        const auto start = std::chrono::steady_clock::now();
        engine.send(command);
        const auto answer = engine.readUntilPrefix("bestmove");
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(answer.found) << command;
        return {answer.found ? answer.last() : std::string(), took};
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

// The word after "ponder" in a "bestmove" line ("" for none).
std::string ponderOf(const std::string& line) {
    const size_t at = line.find(" ponder ");
    return at == std::string::npos ? "" : bestOf(line.substr(at + 1));
}

// A reply to play on the board: the predicted one, or, if `other`, any other legal
// move when there is one.
std::string replyOn(const kovalt::Board& board, const std::string& predicted, bool other) {
    kovalt::Moves list;
    if (board.inCheck()) board.generateEvasions(list);
    else board.generateMoves(list);
    std::string reply = predicted;
    for (uint64_t i = 0; i < list.end && (reply.empty() || (other && reply == predicted)); ++i)
        reply = kovalt::toPan(list.item[i].move);
    return reply;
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

// The last move before a time control of 100 or 50 ms ("movestogo 1"), over a few moves
// of a game: the plan, and what it may grow to, keep half the clock (the engine before
// planned 95 % of it and answered 88-93 ms after a "go" of 100 ms). Whatever this
// machine's load, the answers come within the clock.
TEST(OndrelClock, TheLastMoveBeforeATimeControlKeepsAReserve) {
    constexpr int moves = 6;
    for (const int ms : {100, 50}) {
        LoggedEngine e;
        kovalt::Board board;
        board.set(kovalt::Board::startFen);
        std::string played;
        std::vector<double> took;
        const std::string go = "go wtime " + std::to_string(ms) + " btime " + std::to_string(ms) + " movestogo 1";
        for (int move = 0; move < moves; ++move) {
            const auto [best, seconds] = e.search("position startpos" + (played.empty() ? "" : " moves" + played), go);
            ASSERT_FALSE(best.empty());
            took.push_back(seconds);
            board.update(kovalt::fromPan(best));
            const std::string reply = replyOn(board, "", false);
            ASSERT_FALSE(reply.empty());
            board.update(kovalt::fromPan(reply));
            played += " " + best + " " + reply;
        }
        const double clock = ms / 1000.0;
        for (const Plan& p : e.finish()) EXPECT_LE(p.extra, clock / 2) << ms << " ms";
        std::sort(took.begin(), took.end());
        EXPECT_LT(took[moves / 2], slowdown * clock) << ms << " ms";
    }
}

// A game clock at zero or below with an increment of 1 s plans as the shortest clock
// does, never longer than at 1 ms (the engine before thought about 0.8 s there).
TEST(OndrelClock, AClockAtZeroOrBelowPlansAsTheShortestClock) {
    LoggedEngine e;
    std::vector<double> took;
    for (const int ms : {1, 0, -50}) {
        e.engine.send("ucinewgame");
        const std::string t = std::to_string(ms);
        took.push_back(e.search("position startpos", "go wtime " + t + " btime " + t + " winc 1000 binc 1000").second);
    }
    const std::vector<Plan> p = e.finish();
    ASSERT_EQ(p.size(), 3u);
    for (size_t i = 1; i < p.size(); ++i) {
        EXPECT_LE(p[i].max, p[0].max) << "at " << p[i].clock << " s";
        EXPECT_LT(took[i], slowdown * 0.4) << "at " << p[i].clock << " s";
    }
}

// "movetime" beside a game clock, the clock's words before or after it, as clients send
// them: the plan and the longer budget stay within the move time, and a spent clock
// answers at once. The engine before planned the clock's share instead (1.4 s at 60 s,
// 7.5 s at 300 s, more with increments) and took seconds; whatever this machine's load,
// these answers come well before that. Each "go" is an engine's first: the cost of the
// replies before it, which a busy machine raises (a 100 ms move time then plans less,
// down to nothing), is not yet known, so the plan is the move time's alone.
TEST(OndrelClock, AMoveTimeCapsTheThinkBesideAnyClock) {
    const struct {
        std::string go;
        double moveTime;  // seconds
    } cases[] = {
        {"go wtime 60000 btime 60000 movetime 100", 0.1},
        {"go movetime 100 wtime 60000 btime 60000", 0.1},
        {"go wtime 60000 btime 60000 winc 0 binc 0 movetime 100", 0.1},
        {"go movetime 100 winc 2000 binc 2000", 0.1},
        {"go winc 2000 binc 2000 movetime 100", 0.1},
        {"go wtime 300000 btime 300000 movetime 500", 0.5},
        {"go movetime 500 wtime 300000 btime 300000 winc 3000 binc 3000", 0.5},
        {"go wtime 300000 btime 300000 winc 3000 binc 3000 movetime 500", 0.5},
        {"go movetime 200 wtime -50 btime -50", 0.0},  // a spent clock: at once
        {"go wtime -50 btime -50 movetime 200", 0.0},
    };
    std::vector<double> took;
    std::vector<Plan> p;
    for (const auto& c : cases) {
        LoggedEngine e;
        took.push_back(e.search("position startpos", c.go).second);
        const std::vector<Plan> plan = e.finish();
        ASSERT_EQ(plan.size(), 1u) << c.go;
        p.push_back(plan[0]);
    }
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_GT(p[i].moveTime, 0.0) << c.go;
        EXPECT_LE(p[i].max, c.moveTime) << c.go;
        EXPECT_LE(p[i].extra, c.moveTime) << c.go;
        // The clocks here hold more than the move time: its own plan stands.
        if (c.moveTime > 0) {
            EXPECT_GT(p[i].max, c.moveTime / 2) << c.go;
        }
        EXPECT_LT(took[i], c.moveTime + slowdown * 1.0) << c.go;
    }
}

// A pondering game on a link that loses 0.3 s a move, the engine white at 60 s: after
// each answer the clock falls by the seconds from the command that made the move due
// ("go", or "ponderhit") to "bestmove", and 0.3 s more. Interfaces ponder in several
// ways: a "go ponder" with the clock after the move, then "ponderhit"; a "go ponder"
// with the clock less the engine's time as the interface saw it but not yet the link's
// loss, then "ponderhit" alone (a client library's way); the same with the clock of
// before the move; or a "go ponder" with the clock of before, always ended by "stop",
// then a plain "go" of the position the reply made. Either way, by the fourth search
// the clock has shown the loss and the plan keeps the replies' cost: about 0.7 s at
// 59 s, where a free link plans 1.47 s. A busy machine's dearer replies only lower it.
TEST(OndrelClock, APonderingGamePlansForTheLinksLoss) {
    constexpr double loss = 0.3;
    struct Way {
        const char* what;
        bool ponderhit;
        double tookShare, lossShare;  // of the move just answered, what the ponder clock paid
    };
    const Way ways[] = {{"the clock after the move, ponderhit", true, 1, 1},
                        {"the clock charged for the search only, ponderhit", true, 1, 0},
                        {"the clock of before the move, ponderhit", true, 0, 0},
                        {"the clock of before the move, stop and go", false, 0, 0},
                        {"the clock charged for the search only, stop and go", false, 1, 0}};
    for (const Way& way : ways) {
        LoggedEngine e;
        e.engine.send("setoption name Ponder value true");
        kovalt::Board board;
        board.set(kovalt::Board::startFen);
        std::string moves;
        const auto position = [&] { return "position startpos" + (moves.empty() ? "" : " moves" + moves); };
        const auto play = [&](const std::string& move) {
            board.update(kovalt::fromPan(move));
            moves += " " + move;
        };
        const auto go = [](double clock, const std::string& ponder = "") {
            return "go " + ponder + "wtime " + std::to_string(std::lround(clock * 1000)) + " btime 60000 nodes 5000";
        };
        double clock = 60;
        auto [line, took] = e.answer(position(), go(clock));
        // The clock of the ponder search after each answer.
        const auto ponderClock = [&](double before) { return before - way.tookShare * took - way.lossShare * loss; };
        for (int move = 0; move < 4; ++move) {
            ASSERT_FALSE(bestOf(line).empty()) << line;
            const double before = clock;
            clock -= took + loss;
            play(bestOf(line));
            const std::string predicted = replyOn(board, ponderOf(line), false);
            ASSERT_FALSE(predicted.empty());
            if (way.ponderhit) {
                play(predicted);
                e.engine.send(position());
                e.engine.send(go(ponderClock(before), "ponder "));
                if (move == 3) {
                    e.answer("", "stop");  // the last plan is this search's
                    break;
                }
                std::tie(line, took) = e.answer("", "ponderhit");
            } else {
                e.engine.send(position() + " " + predicted);
                e.engine.send(go(ponderClock(before), "ponder "));
                e.answer("", "stop");
                play(replyOn(board, predicted, true));
                std::tie(line, took) = e.answer(position(), go(clock));
            }
        }
        const std::vector<Plan> p = e.finish();
        ASSERT_FALSE(p.empty());
        EXPECT_LT(p.back().max, 1.0) << way.what << " at " << p.back().clock << " s";
    }
}
