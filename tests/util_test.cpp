/*
 * Tests util's stopwatch, time-of-day text and CPU affinity call with GoogleTest. The Chrono tests
 * read the public running and tick fields next to time(), and they build tick counts from
 * ticksPerSecond, so the checks hold whatever the clock's resolution is. formatHour gets fixed
 * inputs, while hour() is checked only by the shape of its text. The sleep-based tests need a real
 * clock and check only orderings and lower bounds.
 */
#include "util/util.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <thread>

using namespace kovalt;

TEST(Chrono, ZeroStateIsStoppedAndReadsZero) {
    Chrono chrono;
    EXPECT_FALSE(chrono.running);
    EXPECT_EQ(chrono.tick, 0);
    EXPECT_EQ(chrono.time(), 0.0);
    // Brace initialization zeroes the fields, which must read the same as a default-constructed
    // stopwatch.
    Chrono aggregate{};
    EXPECT_EQ(aggregate.time(), 0.0);
    // Stopping a stopwatch that never ran measures nothing.
    chrono.stop();
    EXPECT_FALSE(chrono.running);
    EXPECT_EQ(chrono.time(), 0.0);
}

TEST(Chrono, TicksBecomeWholeHundredNanosecondUnits) {
    const auto ticks = [](double seconds) {
        return static_cast<int64_t>(seconds * Chrono::ticksPerSecond);
    };
    // 1.5 s is 15,000,000 units of 100 ns.
    EXPECT_EQ(Chrono::units(ticks(1.5)), 15'000'000);
    EXPECT_EQ(Chrono::seconds(ticks(1.5)), 1.5);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Chrono::seconds(ticks(1.5)), (Chrono{ticks(1.5), false}.time()));
    // Shorter than one unit reads as nothing; truncation, never rounding.
    EXPECT_EQ(Chrono::seconds(ticks(99e-9)), 0.0);
    EXPECT_EQ(Chrono::units(ticks(199e-9)), 1);
    EXPECT_EQ(Chrono::units(0), 0);
    // -250 ns is -2.5 units, which truncates toward zero to -2, not -3.
    EXPECT_EQ(Chrono::units(-ticks(250e-9)), -2);
}

TEST(Chrono, RunningTimeGrowsAndStopFreezesIt) {
    Chrono chrono;
    chrono.start();
    EXPECT_TRUE(chrono.running);
    const double a = chrono.time();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double b = chrono.time();
    EXPECT_GE(a, 0.0);
    EXPECT_GT(b, a);
    // sleep_for waits at least 2 ms, so b cannot be below 0.002.
    EXPECT_GE(b, 0.002);
    chrono.stop();
    EXPECT_FALSE(chrono.running);
    const double frozen = chrono.time();
    EXPECT_GE(frozen, b);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(chrono.time(), frozen);
    EXPECT_EQ(chrono.time(), frozen);
    // A second stop keeps the measurement.
    chrono.stop();
    EXPECT_EQ(chrono.time(), frozen);
    // Starting again measures from the new start.
    chrono.start();
    // After the restart, only a moment has passed, which is well under the 2 ms or more that
    // frozen holds.
    EXPECT_LT(chrono.time(), frozen);
}

TEST(Chrono, StartOnARunningStopwatchRestartsIt) {
    Chrono chrono;
    chrono.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double before = chrono.time();
    chrono.start();
    EXPECT_TRUE(chrono.running);
    EXPECT_LT(chrono.time(), before);
}

TEST(Hour, FormatsWithoutLeadingZerosAndTruncatesMilliseconds) {
    struct Case {
        int hour, minute, second;
        int64_t units;
        const char* text;
    };
    // The units are hundreds of nanoseconds, so 219,000 units is 21.9 ms, printed as ".021".
    // 9,999,999 units is 999.9999 ms, which still prints ".999".
    const Case cases[] = {
        {9, 7, 4, 219'000, "9:7:4.021"},
        {0, 0, 0, 4'000, "0:0:0.000"},
        {23, 59, 59, 9'999'000, "23:59:59.999"},
        {23, 59, 59, 9'999'999, "23:59:59.999"},
        {12, 30, 5, 5'000'000, "12:30:5.500"},
        {10, 10, 10, 100'000, "10:10:10.010"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatHour(c.hour, c.minute, c.second, c.units), c.text) << c.text;
}

TEST(Hour, ReadsTheLocalTimeOfDay) {
    const std::string text = hour();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, std::regex(R"((\d{1,2}):(\d{1,2}):(\d{1,2})\.(\d{3}))")))
        << text;
    // A field other than "0" must not begin with a zero.
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(m[i].str() == "0" || m[i].str()[0] != '0') << text;
    EXPECT_LT(std::stoi(m[1].str()), 24);
    EXPECT_LT(std::stoi(m[2].str()), 60);
    // The seconds limit of 61 allows for a leap second.
    EXPECT_LT(std::stoi(m[3].str()), 61);
}

TEST(SetAffinity, WritesOneNotePerCallForAnyCpu) {
    for (int cpu : {0, 3, -1, 100'000, INT_MIN, INT_MAX}) {
        // stderr is captured around each call, so every capture must hold exactly one note,
        // whatever value of cpu is passed.
        testing::internal::CaptureStderr();
        setAffinity(cpu);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "util.setAffinity not implemented\n")
            << cpu;
    }
}
