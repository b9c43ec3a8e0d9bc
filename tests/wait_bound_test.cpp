// The bound on a wait for the engine, on a clock the test sets: what each step of
// waiting is charged, and what a pause of the runner costs.
#include "client/wait_bound.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace kovalt;
using std::chrono::milliseconds;

namespace {

const WaitBound::Clock::time_point t0{};

}  // namespace

// Each step: the runner asked to wait `asked` in all and the clock moved by `took`.
TEST(WaitBound, EachStepIsChargedAsItTookUnlessTheRunnerWasStopped) {
    const milliseconds limit{5000};
    const struct {
        const char* what;
        milliseconds asked, took;
        bool paused;
        milliseconds left;
    } cases[] = {
        {"an answer before the wait was over", WaitBound::slice, milliseconds{30}, false, limit - milliseconds{30}},
        {"a whole wait", WaitBound::slice, WaitBound::slice, false, limit - WaitBound::slice},
        {"a wait late on a busy machine", WaitBound::slice, WaitBound::slice + WaitBound::lateness, false,
         limit - WaitBound::slice - WaitBound::lateness},
        {"a pause in a wait: only the wait counts", WaitBound::slice, milliseconds{60000}, true,
         limit - WaitBound::slice},
        {"a pause while the runner worked: nothing counts", milliseconds{0}, milliseconds{60000}, true, limit},
        {"work without waiting", milliseconds{0}, milliseconds{20}, false, limit - milliseconds{20}},
    };
    for (const auto& c : cases) {
        WaitBound bound(limit, t0);
        EXPECT_EQ(bound.charge(c.asked, t0 + c.took), c.paused) << c.what;
        EXPECT_EQ(bound.left(), c.left) << c.what;
        EXPECT_FALSE(bound.passed()) << c.what;
    }
}

TEST(WaitBound, WaitsComeInSlicesUpToTheTimeLeft) {
    WaitBound bound(milliseconds{250}, t0);
    EXPECT_EQ(bound.nextWait(), WaitBound::slice);
    bound.charge(WaitBound::slice, t0 + milliseconds{200});
    EXPECT_EQ(bound.nextWait(), milliseconds{50});
    bound.charge(milliseconds{50}, t0 + milliseconds{260});
    EXPECT_TRUE(bound.passed());
    EXPECT_EQ(bound.nextWait(), milliseconds{0});
    EXPECT_EQ(WaitBound(milliseconds{0}, t0).nextWait(), milliseconds{0});
}

// A bound that passes gets one last read of what the engine has sent, and only one;
// a pause that gives it time again makes one due again when it passes anew.
TEST(WaitBound, OneLastReadEachTimeItPasses) {
    WaitBound bound(milliseconds{3000}, t0);
    auto now = t0;
    const auto waitSlices = [&](int n) {
        for (int i = 0; i < n; ++i) bound.charge(WaitBound::slice, now += WaitBound::slice);
    };
    EXPECT_FALSE(bound.lastRead());
    waitSlices(29);
    EXPECT_FALSE(bound.passed());
    EXPECT_FALSE(bound.lastRead());
    waitSlices(1);
    EXPECT_TRUE(bound.passed());
    EXPECT_TRUE(bound.lastRead());
    EXPECT_FALSE(bound.lastRead());
    // Stopped right as it passed: the engine, stopped with the runner, gets time again.
    EXPECT_TRUE(bound.charge(WaitBound::slice, now += milliseconds{100000}));
    EXPECT_EQ(bound.left(), WaitBound::afterPause);
    EXPECT_FALSE(bound.lastRead());
    waitSlices(static_cast<int>(WaitBound::afterPause / WaitBound::slice));
    EXPECT_TRUE(bound.passed());
    EXPECT_TRUE(bound.lastRead());
}

// A bound shorter than what a pause leaves, or one nearly used up, has that much after
// a pause; one with more left keeps it.
TEST(WaitBound, APauseLeavesTheEngineTimeToGetGoing) {
    WaitBound brief(milliseconds{300}, t0);
    brief.charge(milliseconds{0}, t0 + milliseconds{10000});
    EXPECT_EQ(brief.left(), WaitBound::afterPause);
    WaitBound long_(milliseconds{60000}, t0);
    long_.charge(WaitBound::slice, t0 + milliseconds{10000});
    EXPECT_EQ(long_.left(), milliseconds{60000} - WaitBound::slice);
}
