#pragma once
// Small utilities shared by both halves.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace kovalt {

// Compile-time switches: each has the one value the system uses.
enum class Copy : int { on = 1 };        // Task.position takes its own duplicate of the board
enum class LongFormat : int { on = 1 };  // Board.toFen writes the halfmove clock and move number

// Stopwatch on the monotonic clock. A plain record: its zero state is a stopped
// stopwatch that has measured nothing. While running, `tick` is the clock reading
// taken by start(); once stopped, it is the number of ticks that elapsed.
// The search polls it every millisecond, so nothing here allocates or locks.
struct Chrono {
    using Clock = std::chrono::steady_clock;

    int64_t tick = 0;
    bool running = false;

    // The clock's rate, fixed when the program is built.
    static constexpr double ticksPerSecond =
        static_cast<double>(Clock::period::den) / static_cast<double>(Clock::period::num);

    static int64_t now() noexcept { return Clock::now().time_since_epoch().count(); }

    // Elapsed ticks as whole 100-nanosecond units, truncated toward zero. Truncating
    // before scaling makes equal tick counts give exactly the same number of seconds.
    static int64_t units(int64_t ticks) noexcept {
        return static_cast<int64_t>(static_cast<double>(ticks) / (ticksPerSecond / 10'000'000.0));
    }
    static double seconds(int64_t ticks) noexcept { return static_cast<double>(units(ticks)) * 1e-7; }

    // Starting a running stopwatch starts it again from now.
    void start() noexcept {
        running = true;
        tick = now();
    }
    // Stopping keeps the elapsed ticks; a stopwatch that does not run keeps what it
    // measured (a never-started one keeps reading 0).
    void stop() noexcept {
        if (!running) return;
        running = false;
        tick = now() - tick;
    }
    // Elapsed seconds, while running or after stop(); the stopwatch is not changed.
    double time() const noexcept { return seconds(running ? now() - tick : tick); }
};

// Time of day as "h:m:s.mmm": no leading zeros except in the milliseconds, which
// are truncated. `units` is the fraction of the second in 100-nanosecond units.
std::string formatHour(int hour, int minute, int second, int64_t units);

// One reading of the local wall clock: the calendar fields and the fraction of the
// second in 100-nanosecond units.
struct LocalTime {
    std::tm fields;
    int64_t units;
};
LocalTime localTime();

// The local wall-clock time of day, for the header of log lines.
std::string hour();

// Asks to run the thread that the caller has just started on the given CPU. No
// placement is made: a note goes to standard error. It never fails.
void setAffinity(int cpu);

}  // namespace kovalt
