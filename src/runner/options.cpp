#include "runner/options.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runner/table.hpp"
#include "util/convert.hpp"

namespace kovalt {

namespace {

const char* boolText(bool b) { return b ? "true" : "false"; }

// Whether the text reads as a number below 0. An unsigned reader refuses the sign as it
// refuses any other bad text; "negative" tells the user more.
bool negative(std::string_view text) {
    try {
        return toDouble(text) < 0;
    } catch (const ConversionError&) {
        return false;
    }
}

// A number option is taken as text by the parser and read here, where its name is
// known: no count or limit of a run is negative or endless, and a value that does not
// read is refused with the option it was given to. An option not given keeps its
// default.
template <typename T>
void readNumber(std::string_view name, const std::optional<std::string>& given, T& target) {
    if (!given) return;
    const std::string& text = *given;
    const std::string option = "--" + std::string(name);
    if (negative(text)) throw OptionError(option + " must not be negative: " + text);
    try {
        if constexpr (std::is_same_v<T, double>) target = toDouble(text);
        else if constexpr (std::is_same_v<T, int32_t>) target = toInt(text);
        else target = toUlong(text);
    } catch (const ConversionError& e) {
        throw OptionError(option + ": " + e.what());
    }
    // "nan" would send a bare "go", which an engine searches for ever; "inf" asks for
    // the same. No limit at all is had by leaving the option out.
    if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(target)) throw OptionError(option + " must be a finite number: " + text);
    }
}

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options o;
    std::optional<std::string> movetime, depth, nodes, hash, cpu, loop;
    const OptionSpec options[] = {
        {"engine", 'e', &o.engine},   {"file", 'f', &o.file},     {"movetime", 't', &movetime},
        {"depth", 'd', &depth},       {"nodes", 'n', &nodes},     {"hash", 'H', &hash},
        {"cpu", 'c', &cpu},           {"analyse", 'a', &o.analyse}, {"MEA", 'M', &o.MEA},
        {"bonus", 'b', &o.bonus},     {"loop", 'l', &loop},       {"verbose", 'v', &o.verbose},
        {"quiet", 'q', &o.quiet},     {"version", 'V', &o.version}, {"help", 'h', &o.help},
        {"debug", 'g', &o.debug},
    };
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    std::vector<std::string_view> passedOver;
    try {
        passedOver = parseArguments(arguments, options, NameCase::exact);
    } catch (const ConversionError& e) {
        throw OptionError(e.what());  // a bool option's "=" value that is neither true nor false
    }
    // A word that belongs to no option is a mistake of the command line, never a
    // request: "-f a.epd b.epd" would test a.epd alone, "-t 0.5 1" would pass the 1 over.
    if (!passedOver.empty())
        throw OptionError("'" + std::string(passedOver.front()) +
                          "' belongs to no option; an option takes one value at most");
    readNumber("movetime", movetime, o.movetime);
    readNumber("depth", depth, o.depth);
    readNumber("nodes", nodes, o.nodes);
    readNumber("hash", hash, o.hash);
    readNumber("cpu", cpu, o.cpu);
    readNumber("loop", loop, o.loop);
    return o;
}

bool timeBonus(const Options& o) {
    // Only the default depth and node count leave the search to the move time alone; a
    // depth above 127 sends no limit either, yet it drops the bonus as any other does.
    const Options defaults;
    return o.bonus && o.depth == defaults.depth && o.nodes == defaults.nodes;
}

void checkTogether(const Options& o) {
    // The bonus scales the lock time by the move time; without one there is no scale.
    if (o.MEA && timeBonus(o) && !(std::isfinite(o.movetime) && o.movetime > 0))
        throw OptionError("--bonus weighs the MEA points by the move time: it needs --movetime above 0");
}

void writeUsage(std::FILE* out, const char* program, const Options& o) {
    std::fprintf(out, "%s --engine|-e <chess engine> --file|-f <epd file> [options]\n", program);
    std::fputs("test an engine with a set of epd files\n", out);
    std::fputs("\t--file|-f <epd file>  EPD file to test (required)\n", out);
    std::fputs("\t--engine|-e <engine>  UCI engine executable: a path, or a name on the PATH (required)\n", out);
    std::fprintf(out, "\t--movetime|-t <time>  Maximum time per move in seconds (default: %s)\n",
                 general(o.movetime).c_str());
    std::fprintf(out, "\t--depth|-d <depth>    Maximum depth per move (default: %d)\n", o.depth);
    std::fprintf(out, "\t--nodes|-n <nodes>    Maximum nodes per move (default: %llu)\n",
                 static_cast<unsigned long long>(o.nodes));
    std::fprintf(out, "\t--hash|-H <size>      Hash size in Mb (default %d MB)\n", o.hash);
    std::fputs("\t--analyse|-a          Set Engine into analyse mode\n", out);
    std::fprintf(out, "\t--cpu|-c <threads>    Cpu number (default %d cpu)\n", o.cpu);
    std::fprintf(out, "\t--MEA|-M              MEA score (default %s)\n", boolText(o.MEA));
    std::fprintf(out, "\t--bonus|-b            Use time bonus in MEA Score (default %s)\n", boolText(o.bonus));
    std::fprintf(out, "\t--loop|-l <repeat>    Repeat the test several times (default \u00d7%d)\n", o.loop);
    std::fprintf(out, "\t--verbose|-v          More verbose output (default: %s)\n", boolText(o.verbose));
    std::fprintf(out, "\t--quiet|-q            Less verbose output (default: %s)\n", boolText(o.quiet));
    std::fprintf(out, "\t--debug|-g            Log on to a debug file (default: %s)\n", boolText(o.debug));
    std::fputs("\t--help|-h             Display this help\n\n", out);
    std::fputs("  --version|-V          Show version number\n", out);
}

std::string goLimits(const Options& o) {
    std::string limits;
    if (o.depth <= 126) limits += " depth " + std::to_string(o.depth);
    if (o.nodes != std::numeric_limits<uint64_t>::max()) limits += " nodes " + std::to_string(o.nodes);
    if (std::isfinite(o.movetime)) {
        // Truncated toward zero; a time beyond the 64-bit range of milliseconds is cut to it.
        const double ms = std::trunc(o.movetime * 1000);
        const int64_t milliseconds = ms >= 9.2e18 ? INT64_MAX : ms <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(ms);
        limits += " movetime " + std::to_string(milliseconds);
    }
    return limits;
}

}  // namespace kovalt
