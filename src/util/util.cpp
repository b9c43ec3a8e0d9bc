/*
 * Reads the local wall clock once, splitting it into calendar fields and a fraction of the second
 * in 100-nanosecond units, and formats a time of day for log lines from that one reading.
 */
#include "util/util.hpp"

#include <cstdio>
#include <ctime>

namespace kovalt {

std::string formatHour(int hour, int minute, int second, int64_t units) {
    char text[64];
    // Dividing by 10,000 turns 100-nanosecond units into whole milliseconds: 1,234,567 units print
    // as 123.
    const int n = std::snprintf(text, sizeof text, "%0d:%0d:%0d.%03d", hour, minute, second,
                                static_cast<int>(units / 10'000));
    return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

LocalTime localTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Flooring to whole seconds first keeps the remainder between 0 and one second and makes the
    // calendar fields match it.
    const auto whole = floor<seconds>(now);
    const auto units = duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(now - whole);
    const std::time_t t = system_clock::to_time_t(time_point_cast<system_clock::duration>(whole));
    LocalTime local{};
    localtime_r(&t, &local.fields);
    local.units = units.count();
    return local;
}

std::string hour() {
    const LocalTime t = localTime();
    return formatHour(t.fields.tm_hour, t.fields.tm_min, t.fields.tm_sec, t.units);
}

void setAffinity(int /*cpu*/) {
    // One write of the whole line, so that notes of several threads never mix.
    std::fputs("util.setAffinity not implemented\n", stderr);
}

}  // namespace kovalt
