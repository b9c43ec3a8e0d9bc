// The time allocation of "go": the budgets of the usual clocks, the end of a clock with
// an increment, and the engine's estimate of its own overhead per move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "uci/uci.hpp"
#include "util/message.hpp"

using namespace kovalt;

namespace {

struct Front {
    FILE* out = std::tmpfile();
    Message message{"alloc", 1, out};
    Board board;
    Uci uci{board, message};

    Front() { board.set(Board::startFen); }
    ~Front() { std::fclose(out); }

    Uci::GoWords go(const std::string& words) { return uci.readGo(words); }

    // The engine's answer to the last "go" and a reply to it, as a game goes on, so
    // that the next "go" continues the game: the knights of both sides go out and back.
    // The search took `searched` seconds and the reply `overhead` more beyond it.
    void answer(double searched, double overhead) {
        const auto shuffle = [&](Square home, Square away) {
            return board.isLegal(toMove(home, away)) ? toMove(home, away) : toMove(away, home);
        };
        const Move move = shuffle(Square::g1, Square::f3);
        uci.noteOverhead(searched + overhead, searched, searched, move);
        board.update(move);
        const Move reply = shuffle(Square::g8, Square::f6);
        board.update(reply);
    }
};

// The "go" words of a game clock in milliseconds, the same for both sides.
std::string clockWords(double seconds, double inc = 0) {
    const std::string t = std::to_string(std::lround(seconds * 1000));
    const std::string i = std::to_string(std::lround(inc * 1000));
    return "wtime " + t + " btime " + t + (inc > 0 ? " winc " + i + " binc " + i : "");
}

}  // namespace

TEST(TimeAllocation, Budgets) {
    struct Case {
        const char* words;
        double max, extra;
    };
    const Case cases[] = {
        {"wtime 60000 btime 60000 winc 1000 binc 1000", 2.475, 4.95},
        {"wtime 10000 movestogo 20", 0.475, 0.95},
        {"movetime 1000", 0.935, 0.935},
        {"movetime 100", 0.08, 0.08},
        {"movetime 10", 0.008, 0.008},               // short: a share, due before the time asked
        {"movetime 1", 0.0008, 0.0008},
        {"wtime 1000", 0.9 / 40, 1.8 / 40},          // no increment: a fortieth of what a long
                                                     // game's replies leave
        {"wtime 1000 winc 0 movestogo 40", 0.02375, 0.0475},
        {"wtime 200", 0.95 * 0.1 / 40, 0.95 * 0.1 / 40},  // ... a share of it, down in the reserve
        {"wtime 50", 0.95 * 0.025 / 40, 0.95 * 0.025 / 40},  // a game of 50 ms keeps half its
                                                             // clock for the replies
        {"wtime 620 winc 50", 0.02, 0.02},           // what lies above the reserve
        {"wtime 5000 winc 1000", 1.1, 1.1},          // the longer budget stays out of the reserve
        {"wtime 150 winc 10", 0.005, 0.005},         // in the reserve: half the increment
        {"wtime 110 winc 1", 0.0005, 0.0005},
        {"wtime 100 winc 1000", 0.01, 0.01},         // ... at most 10 ms
        {"wtime 200 btime 200 winc 10 binc 10", 0.005, 0.005},
        {"wtime 0 btime 1000", 0.0, 0.0},            // a clock that holds nothing plays at once
        // The last move before a time control keeps the 0.1 s, and in the reserve half
        // of what the reply leaves.
        {"wtime 1000 movestogo 1", 0.8995, 0.8995},
        {"wtime 100 movestogo 1", 0.95 * 0.0995 / 2, 0.95 * 0.0995 / 2},
        {"wtime 50 movestogo 1", 0.95 * 0.0495 / 2, 0.95 * 0.0495 / 2},
        // A game clock at zero or below plans as the shortest clock does.
        {"wtime 0 btime 0 winc 1000 binc 1000", 0.01, 0.01},
        {"wtime -50 btime -50 winc 1000 binc 1000", 0.01, 0.01},
        {"depth 5", HUGE_VAL, HUGE_VAL},             // no clock: no time limit
    };
    for (const Case& c : cases) {
        Front f;
        const Uci::GoWords limits = f.go(c.words);
        if (std::isinf(c.max)) {
            EXPECT_EQ(limits.max, c.max) << c.words;
            EXPECT_EQ(limits.extra, c.extra) << c.words;
            continue;
        }
        EXPECT_NEAR(limits.max, c.max, 1e-9) << c.words;
        EXPECT_NEAR(limits.extra, c.extra, 1e-9) << c.words;
    }
}

// "movetime" beside a game clock, in either order of the words: the plan and the longer
// budget are each the lesser of the move time's alone and the clock's alone. The clock
// counts where the side to move's time is given; a spent one answers as it does alone.
TEST(TimeAllocation, AMoveTimeBesideAClockIsTheLesserOfTheTwoPlans) {
    const struct {
        const char* clock;
        bool counts;
    } clocks[] = {
        {"wtime 60000 btime 60000", true},
        {"wtime 60000 btime 60000 winc 0 binc 0", true},
        {"wtime 300000 btime 300000", true},
        {"wtime 300000 btime 300000 winc 3000 binc 3000", true},
        {"wtime 1000 btime 1000", true},  // shorter than some move times: its plan is less
        {"wtime 2000 btime 2000 movestogo 1", true},
        {"wtime -50 btime -50", true},                           // spent: at once
        {"wtime 0 btime 0 winc 1000 binc 1000", true},           // spent, with an increment
        {"winc 2000 binc 2000", false},  // increments without the clock's time: no clock
        {"btime 1000", false},           // the other side's clock
    };
    for (const char* moveTime : {"movetime 100", "movetime 500", "movetime 5000", "movetime 0"})
        for (const double overhead : {0.0, 0.002})
            for (const auto& c : clocks) {
                const auto plan = [&](const std::string& words) {
                    Front f;
                    f.uci.moveOverhead = overhead;
                    return f.go(words);
                };
                const Uci::GoWords fixed = plan(moveTime), clockAlone = plan(c.clock);
                const double max = c.counts ? std::min(fixed.max, clockAlone.max) : fixed.max;
                const double extra = c.counts ? std::min(fixed.extra, clockAlone.extra) : fixed.extra;
                for (const std::string& words : {std::string(moveTime) + " " + c.clock, std::string(c.clock) + " " + moveTime}) {
                    const Uci::GoWords both = plan(words);
                    EXPECT_NEAR(both.max, max, 1e-12) << words << ", overhead " << overhead;
                    EXPECT_NEAR(both.extra, extra, 1e-12) << words << ", overhead " << overhead;
                    EXPECT_LE(both.extra, fixed.max) << words;
                }
            }
    // The figures of the commands the clients send.
    const struct {
        const char* words;
        double max, extra;
    } sent[] = {
        {"wtime 60000 btime 60000 movetime 100", 0.08, 0.08},
        {"wtime 60000 btime 60000 winc 0 binc 0 movetime 100", 0.08, 0.08},
        {"movetime 100 winc 2000 binc 2000", 0.08, 0.08},
        {"winc 2000 binc 2000 movetime 100", 0.08, 0.08},
        {"wtime 300000 btime 300000 movetime 500", 0.46, 0.46},
        {"movetime 500 wtime 300000 btime 300000 winc 3000 binc 3000", 0.46, 0.46},
        {"movetime 200 wtime -50 btime -50", 0.0, 0.0},
        {"wtime 1000 btime 1000 movetime 5000", 0.9 / 40, 1.8 / 40},
    };
    for (const auto& c : sent) {
        Front f;
        const Uci::GoWords limits = f.go(c.words);
        EXPECT_NEAR(limits.max, c.max, 1e-12) << c.words;
        EXPECT_NEAR(limits.extra, c.extra, 1e-12) << c.words;
    }
}

TEST(TimeAllocation, AShorterClockNeverThinksLonger) {
    // Down to zero and below, with and without an increment, at the last move before
    // a time control or not, whatever the reply costs. Without an increment, what the
    // plan may grow to leaves the clock the reply's cost and its last 0.1 s, or, in the
    // reserve, the reply's cost and half of what that leaves.
    struct Case {
        const char* rest;
        bool increment;
    };
    const Case cases[] = {{"", false},
                          {" movestogo 1", false},
                          {" movestogo 2", false},
                          {" winc 1000 binc 1000", true},
                          {" winc 10 binc 10 movestogo 1", true}};
    for (const Case& c : cases)
        for (const double overhead : {0.0, 0.002}) {
            double longer = HUGE_VAL;
            for (const int ms : {5000, 1000, 300, 100, 50, 10, 1, 0, -50, -1000}) {
                Front f;
                f.uci.moveOverhead = overhead;
                const std::string words = "wtime " + std::to_string(ms) + " btime 1000" + c.rest;
                const Uci::GoWords limits = f.go(words);
                EXPECT_LE(limits.max, longer) << words << ", overhead " << overhead;
                const double t = ms / 1000.0;
                if (!c.increment && t > 0) {
                    EXPECT_LE(limits.extra, std::max({t - Uci::clockReserve - overhead, (t - overhead) / 2, 0.0}) + 1e-12)
                        << words << ", overhead " << overhead;
                }
                longer = limits.max;
            }
        }
}

TEST(TimeAllocation, TheEndOfAGameKeepsALongGamesReplies) {
    // A game of 1 s played down to a few tenths: the clock keeps the replies of a long
    // game (200 of them), each the reply's cost and a depth-1 search, whatever is left.
    struct Case {
        double left, overhead, max;
    };
    const Case cases[] = {
        {0.2, 0.0, 0.95 * 0.1 / 40},  // a fortieth of 95 % of what the replies leave
        {0.11, 0.0, 0.01 / 40},       // never below a depth-1 search while the clock can pay
        {0.05, 0.0, 0.0},             // the replies need it all: a few nodes only
        {0.4, 0.001, 0.95 * 0.1 / 40},
        {0.05, 0.001, 0.0},
    };
    for (const Case& c : cases) {
        Front f;
        f.go(clockWords(1.0));
        f.answer(1.0 - c.left - c.overhead, c.overhead);
        const Uci::GoWords limits = f.go(clockWords(c.left));
        EXPECT_NEAR(f.uci.moveOverhead, c.overhead, 1e-9) << c.left;
        EXPECT_NEAR(limits.max, c.max, 1e-9) << c.left << " overhead " << c.overhead;
    }
}

TEST(TimeAllocation, InTheReserveEveryMoveWinsTimeBack) {
    // A clock of 1 s + 10 ms played down to its reserve: whatever the overhead the
    // engine has measured, the plan stays clearly below the increment, and the
    // overhead comes off what is planned.
    for (const double overhead : {0.0, 0.001, 0.002, 0.004, 0.02}) {
        Front f;
        f.uci.moveOverhead = overhead;
        const double planned = f.go("wtime 120 btime 120 winc 10 binc 10").max;
        const double share = Uci::reserveIncrementShare * 0.01;
        if (overhead <= share - Uci::shortestBudget) EXPECT_NEAR(planned + overhead, share, 1e-12) << overhead;
        else if (overhead <= 0.01) EXPECT_NEAR(planned, Uci::shortestBudget, 1e-12) << overhead;
        // A reply dearer than the increment: the clock holds less than a long game's
        // replies will cost, and the search gets no more than its first iteration.
        else EXPECT_EQ(planned, 0.0) << overhead;
    }
    // Outside the reserve the overhead changes nothing.
    Front f;
    f.uci.moveOverhead = 0.02;
    EXPECT_NEAR(f.go("wtime 60000 winc 1000").max, 2.475, 1e-9);
}

TEST(TimeAllocation, TheOverheadComesOffWhereTheClockIsShort) {
    // A game of `base` seconds at its second move, `left` on the clock, the reply's
    // cost measured at `overhead`.
    struct Case {
        double base, left, inc, overhead, max;
    };
    const Case cases[] = {
        {1.0, 0.999, 0.0, 0.001, (0.999 - 0.3) / 40},  // 200 replies of 1.5 ms come off
        {1.0, 0.4, 0.0, 0.001, 0.95 * 0.1 / 40},       // a fortieth of 95 % of what they leave
        {1.0, 0.05, 0.0, 0.001, 0.0},                   // the replies to come need it all
        {1.0, 0.4, 0.002, 0.003, 0.0005},  // replies dearer than the increment need most of it
        {1.0, 0.1, 0.002, 0.0005, 0.0005}, // in the reserve: half the increment less the reply
    };
    for (const Case& c : cases) {
        Front f;
        f.go(clockWords(c.base, c.inc));
        f.answer(c.base + c.inc - c.left - c.overhead, c.overhead);
        EXPECT_NEAR(f.go(clockWords(c.left, c.inc)).max, c.max, 1e-9) << c.left << "+" << c.inc;
    }
    struct Fixed {
        const char* words;
        double overhead, max;
    };
    const Fixed fixed[] = {
        {"movetime 10", 0.002, 0.006},
        {"movetime 1", 0.002, 0.0},  // answered at once, by the reply's own cost
        {"movetime 1000", 0.002, 0.935},
        {"wtime 10000 movestogo 20", 0.01, 0.475},
    };
    for (const Fixed& c : fixed) {
        Front f;
        f.uci.moveOverhead = c.overhead;
        EXPECT_NEAR(f.go(c.words).max, c.max, 1e-9) << c.words;
    }
}

// Plays a game against the plan alone: every move costs its budget, half of the longer
// budget's extra time (a search takes it when its score drops) and `overhead` more,
// which the engine measures as the reply's cost; `loss` more still is lost where the
// engine cannot see it (the clock at the next move shows it). The clock gets its
// increment after the move. Gives each move's budget; stops when the clock is out.
std::vector<double> playAgainstThePlan(double base, double inc, double overhead, double loss, int moves) {
    Front f;
    std::vector<double> budgets;
    double clock = base;
    for (int move = 1; move <= moves; ++move) {
        const Uci::GoWords limits = f.go(clockWords(clock, inc));
        budgets.push_back(limits.max);
        const double searched = limits.max + (limits.extra - limits.max) / 2;
        clock -= searched + overhead + loss;
        if (clock <= 0) break;
        clock += inc;
        f.answer(searched, overhead);
    }
    return budgets;
}

TEST(TimeAllocation, ShortClocksLastTheGame) {
    // The clock must still hold time after the number of moves given: for ever while a
    // reply costs less than the increment, and for a long game when it costs more.
    struct Case {
        double base, inc, overhead;
        int moves;
    };
    const Case cases[] = {
        {1.0, 0.0, 0.0003, 250},   {1.0, 0.0, 0.002, 200},   {0.5, 0.0, 0.001, 200},    {2.0, 0.0, 0.003, 200},
        {1.0, 0.001, 0.0005, 400}, {1.0, 0.001, 0.003, 200}, {0.2, 0.002, 0.0015, 400}, {0.2, 0.002, 0.003, 160},
        {10, 0.1, 0.005, 400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playAgainstThePlan(c.base, c.inc, c.overhead, 0, c.moves).size(), size_t(c.moves))
            << c.base << "+" << c.inc << " overhead " << c.overhead << ": lost on time";
}

TEST(TimeAllocation, ALinkThatLosesTimeEveryMoveLeavesTheClockToThinking) {
    // A 60 s game whose interface loses 0.1 or 0.3 s on every move: the clock holds 200
    // to 600 moves' worth of the loss, and the moves think while it does. The game
    // still lasts long: the clock keeps the loss of the moves it likely still has.
    for (const double loss : {0.1, 0.3}) {
        const std::vector<double> budgets = playAgainstThePlan(60, 0, 0.0003, loss, 400);
        std::vector<double> first(budgets.begin() + 1, budgets.begin() + 20);  // from the second move on
        std::sort(first.begin(), first.end());
        EXPECT_GE(first.front(), 0.1) << loss;
        EXPECT_GE(first[first.size() / 2], 0.3) << loss;
        EXPECT_GE(budgets.size(), loss > 0.2 ? 100u : 200u) << loss;
    }
}

TEST(TimeAllocation, OverheadEstimate) {
    Front f;
    Uci& uci = f.uci;
    // A search that used its budget: the overhead is what came on top of it. One figure
    // alone is no estimate yet.
    uci.noteOverhead(0.105, 0.102, 0.1);
    EXPECT_EQ(uci.moveOverhead, 0.0);
    // A search that ended early: what came on top of the search's own time. Of two
    // figures the lower stands: one odd figure never counts alone.
    uci.noteOverhead(0.052, 0.05, 0.1);
    EXPECT_NEAR(uci.moveOverhead, 0.002, 1e-12);
    uci.noteOverhead(0.105, 0.1, 0.1);
    EXPECT_NEAR(uci.moveOverhead, 0.005, 1e-12);  // ... but two do
    // A full window of cheap replies and one stall: the stall does not starve the
    // moves after it.
    for (int i = 0; i < Uci::overheadWindow; ++i) uci.noteOverhead(0.051, 0.05, 0.1);
    uci.noteOverhead(0.3, 0.1, 0.1);
    EXPECT_NEAR(uci.moveOverhead, 0.001, 1e-12);
    // A lasting cost shows within a quarter of the window.
    for (int i = 0; i < Uci::overheadWindow / 4; ++i) uci.noteOverhead(0.06, 0.05, 0.1);
    EXPECT_NEAR(uci.moveOverhead, 0.01, 1e-12);
    // A search without a time limit says nothing about the clock.
    const double before = uci.moveOverhead;
    uci.noteOverhead(9.0, 1.0, HUGE_VAL);
    EXPECT_EQ(uci.moveOverhead, before);
    // Each figure is capped.
    for (int i = 0; i < Uci::overheadWindow; ++i) uci.noteOverhead(30.0, 0.1, 0.1);
    EXPECT_NEAR(uci.moveOverhead, Uci::overheadMax, 1e-12);
}

TEST(TimeAllocation, TheClockShowsWhatAMoveCost) {
    Front f;
    Uci& uci = f.uci;
    // Twice: a search of 15 ms answered 5 ms later, and the interface took 30 ms off
    // the clock (less the 10 ms increment): 15 ms went where the engine cannot see.
    f.go(clockWords(1.0, 0.01));
    f.answer(0.015, 0.005);
    f.go(clockWords(0.98, 0.01));
    f.answer(0.015, 0.005);
    f.go(clockWords(0.96, 0.01));
    EXPECT_EQ(uci.overheadCount, 4);
    EXPECT_NEAR(uci.moveOverhead, 0.015, 1e-9);
}

TEST(TimeAllocation, OnlyTwoMovesOfOneGameShowACostOnTheClock) {
    // What the clock fell by from one "go" to the next counts only when the position
    // is the last answer and a reply further on, however the interface sends it.
    struct Case {
        const char* what;
        void (*between)(Front&);  // after the answer and the reply
        const char* next;
        int figures;
    };
    const Case cases[] = {
        {"the same game", [](Front&) {}, "wtime 900 btime 900", 2},
        {"the same game, its position as a FEN",
         [](Front& f) { f.board.set(f.board.toFen()); }, "wtime 900 btime 900", 2},
        {"another game's clock", [](Front& f) { f.board.set(Board::startFen); }, "wtime 60000 btime 60000", 1},
        {"a new game (the table-free part of ucinewgame)", [](Front& f) { f.uci.forgetLastMove(); },
         "wtime 900 btime 900", 1},
        {"the game a move further",
         [](Front& f) {
             f.board.update(toMove(Square::f3, Square::g1));
             f.board.update(toMove(Square::f6, Square::g8));
         },
         "wtime 900 btime 900", 1},
        {"a fixed move time", [](Front&) {}, "movetime 100", 1},
        {"no clock", [](Front&) {}, "depth 3", 1},
    };
    for (const Case& c : cases) {
        Front f;
        f.go("wtime 1000 btime 1000");
        f.answer(0.05, 0.001);
        c.between(f);
        f.go(c.next);
        EXPECT_EQ(f.uci.overheadCount, c.figures) << c.what;
    }
}

TEST(TimeAllocation, OneOddFigureNeverPlansNothing) {
    // A 60 s game whose interface charged the first move 0.6 s more than it took.
    Front f;
    f.go(clockWords(60));
    f.answer(1.475, 0.0003);
    const double second = f.go(clockWords(60 - 1.475 - 0.0003 - 0.6)).max;
    f.answer(second, 0.0003);
    const double third = f.go(clockWords(60 - 1.475 - 0.6 - second - 0.0006)).max;
    EXPECT_GT(second, 1.0);
    EXPECT_GT(third, 1.0);
    // A move of a 180+2 game, then a new game of 60 s in the same process.
    Front g;
    g.go(clockWords(180, 2));
    g.answer(4.5, 0.0003);
    g.uci.forgetLastMove();  // "ucinewgame", which also sets the start position
    g.board.set(Board::startFen);
    const double first = g.go(clockWords(60)).max;
    g.answer(first, 0.0003);
    EXPECT_NEAR(first, 1.475, 1e-9);
    EXPECT_GT(g.go(clockWords(60 - first - 0.0003)).max, 1.0);
}

TEST(TimeAllocation, APonderSearchOnAnotherReplyStillContinuesTheGame) {
    // A 60 s game: the answer took 1 s and the clock 1.4 s. A ponder search follows on
    // the expected reply, with the clock after the move, the clock of before, or (as
    // some client libraries send it) the clock less the engine's time as the interface
    // saw it but not yet what the link lost; the reply is another, so "stop" drops the
    // ponder answer and a plain "go" follows with the clock after the move. The 0.4 s
    // the move cost beyond its search shows once, wherever the clock shows it, and the
    // game keeps the clock it started with.
    struct Case {
        const char* what;
        double ponderClock;
        std::vector<double> figures;  // taken at the "go ponder", then at the "go"
    };
    const Case cases[] = {{"the clock after the move", 58.6, {0.4}},
                          {"the clock of before the move", 60, {0.4}},
                          {"the clock charged for the search only", 59, {0.0, 0.4}}};
    for (const Case& c : cases) {
        Front f;
        f.go(clockWords(60));
        f.answer(1.0, 0.001);
        const int first = f.uci.overheadCount;
        f.go("ponder " + clockWords(c.ponderClock));
        f.uci.ponderMissed();
        f.board.restore(toMove(Square::g8, Square::f6));
        f.board.update(toMove(Square::b8, Square::c6));
        f.go(clockWords(58.6));
        ASSERT_EQ(f.uci.overheadCount, first + static_cast<int>(c.figures.size())) << c.what;
        for (size_t i = 0; i < c.figures.size(); ++i)
            EXPECT_NEAR(f.uci.overheadSamples[static_cast<size_t>(first) + i], c.figures[i], 1e-9) << c.what;
        EXPECT_EQ(f.uci.gameClock, 60.0) << c.what;
    }
}
