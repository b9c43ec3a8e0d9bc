// The time allocation of "go": the budgets of the usual clocks, the end of a clock with
// an increment, and the engine's estimate of its own overhead per move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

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
};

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
        {"wtime 110", 0.01 / 40, 0.01 / 40},         // never below a depth-1 search while the
                                                     // clock can pay for one each move
        {"wtime 50", 0.0, 0.0},                      // the replies need it all: a few nodes only
        {"wtime 620 winc 50", 0.02, 0.02},           // what lies above the reserve
        {"wtime 5000 winc 1000", 1.1, 1.1},          // the longer budget stays out of the reserve
        {"wtime 150 winc 10", 0.005, 0.005},         // in the reserve: half the increment
        {"wtime 110 winc 1", 0.0005, 0.0005},
        {"wtime 100 winc 1000", 0.01, 0.01},         // ... at most 10 ms
        {"wtime 200 btime 200 winc 10 binc 10", 0.005, 0.005},
        {"wtime 0 btime 1000", 0.0, 0.0},            // a clock that holds nothing plays at once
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
        // replies will cost, and the search gets no more than its first few nodes.
        else EXPECT_EQ(planned, 0.0) << overhead;
    }
    // Outside the reserve the overhead changes nothing.
    Front f;
    f.uci.moveOverhead = 0.02;
    EXPECT_NEAR(f.go("wtime 60000 winc 1000").max, 2.475, 1e-9);
}

TEST(TimeAllocation, TheOverheadComesOffWhereTheClockIsShort) {
    struct Case {
        const char* words;
        double overhead, max;
    };
    const Case cases[] = {
        {"wtime 1000", 0.001, 0.7 / 40},      // 200 replies of 1.5 ms come off
        {"wtime 400", 0.001, 0.95 * 0.1 / 40},  // a fortieth of 95 % of what they leave
        {"wtime 50", 0.001, 0.0},             // the replies to come need it all
        {"wtime 400 winc 2", 0.003, 0.0005},  // replies dearer than the increment need most of it
        {"wtime 100 winc 2", 0.0005, 0.0005}, // in the reserve: half the increment less the reply
        {"movetime 10", 0.002, 0.006},
        {"movetime 1", 0.002, 0.0},           // answered at once, by the reply's own cost
        {"movetime 1000", 0.002, 0.935},
        {"wtime 10000 movestogo 20", 0.01, 0.475},
    };
    for (const Case& c : cases) {
        Front f;
        f.uci.moveOverhead = c.overhead;
        EXPECT_NEAR(f.go(c.words).max, c.max, 1e-9) << c.words;
    }
}

TEST(TimeAllocation, ShortClocksLastTheGame) {
    // Games played against the plan alone: every move costs its budget, half of the
    // longer budget's extra time (a search takes it when its score drops), and the
    // true overhead of a reply (the engine's estimate of it is the same); the clock
    // gets its increment after the move. The clock must still hold time after the
    // number of moves given: for ever while a reply costs less than the increment, and
    // for a long game when it costs more.
    struct Case {
        double base, inc, overhead;
        int moves;
    };
    const Case cases[] = {
        {1.0, 0.0, 0.0003, 250},   {1.0, 0.0, 0.002, 200},   {0.5, 0.0, 0.001, 200},    {2.0, 0.0, 0.003, 200},
        {1.0, 0.001, 0.0005, 400}, {1.0, 0.001, 0.003, 200}, {0.2, 0.002, 0.0015, 400}, {0.2, 0.002, 0.003, 160},
        {10, 0.1, 0.005, 400},
    };
    for (const Case& c : cases) {
        Front f;
        f.uci.moveOverhead = c.overhead;
        double clock = c.base;
        for (int move = 1; move <= c.moves; ++move) {
            const int ms = static_cast<int>(clock * 1000);
            const int inc = static_cast<int>(std::lround(c.inc * 1000));
            const Uci::GoWords limits =
                f.go("wtime " + std::to_string(ms) + " btime " + std::to_string(ms) + " winc " + std::to_string(inc) +
                     " binc " + std::to_string(inc));
            clock -= limits.max + (limits.extra - limits.max) / 2 + c.overhead;
            ASSERT_GT(clock, 0) << c.base << "+" << c.inc << " overhead " << c.overhead << ": lost at move " << move;
            clock += c.inc;
        }
    }
}

TEST(TimeAllocation, OverheadEstimate) {
    Front f;
    Uci& uci = f.uci;
    // A search that used its budget: the overhead is what came on top of it.
    uci.noteOverhead(0.105, 0.102, 0.1);
    EXPECT_NEAR(uci.moveOverhead, 0.005, 1e-12);
    // A search that ended early: what came on top of the search's own time. Of two
    // figures the higher stands.
    uci.noteOverhead(0.052, 0.05, 0.1);
    EXPECT_NEAR(uci.moveOverhead, 0.005, 1e-12);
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
    f.go("wtime 1000 btime 1000 winc 10 binc 10");
    uci.noteOverhead(0.02, 0.015, 0.02);
    EXPECT_NEAR(uci.moveOverhead, 0.005, 1e-12);
    // The interface took 30 ms off the clock (less the 10 ms increment) for a search
    // of 15 ms: 15 ms went where the engine cannot see.
    f.go("wtime 980 btime 1000 winc 10 binc 10");
    EXPECT_NEAR(uci.moveOverhead, 0.015, 1e-9);
    // A clock that did not fall (a new game), a fixed move time, a search without a
    // time limit: the next "go" has nothing to learn.
    for (const char* next : {"wtime 60000 btime 60000", "movetime 100", "depth 3"}) {
        uci.noteOverhead(0.02, 0.015, 0.02);
        const double before = uci.moveOverhead;
        f.go(next);
        EXPECT_EQ(uci.moveOverhead, before) << next;
    }
    // Nor does the clock of the other side.
    f.go("wtime 1000 btime 1000 winc 10 binc 10");
    uci.noteOverhead(0.02, 0.015, 0.02);
    const double before = uci.moveOverhead;
    f.board.set("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    f.go("wtime 900 btime 900 winc 10 binc 10");
    EXPECT_EQ(uci.moveOverhead, before);
}
