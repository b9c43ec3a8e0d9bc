// What the local commands share: reading their options and their speed figures.
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "uci/local.hpp"
#include "util/convert.hpp"
#include "util/words.hpp"

namespace kovalt {

uint64_t perSecond(uint64_t count, double seconds) {
    if (!(seconds > 0)) return 0;
    const double rate = static_cast<double>(count) / seconds;
    // 2^64 as a double: anything from there on does not fit.
    constexpr double beyond = 18446744073709551616.0;
    return rate >= beyond ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(rate);
}

bool readCommandOptions(std::string_view line, std::span<const OptionSpec> options) {
    std::vector<std::string_view> arguments = words(line);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    try {
        parseArguments(arguments, options, NameCase::ignored);
        return true;
    } catch (const OptionError& e) {
        std::printf("%s\n", e.what());
    } catch (const ConversionError& e) {
        std::printf("%s\n", e.what());
    }
    std::fflush(stdout);
    return false;
}

}  // namespace kovalt
