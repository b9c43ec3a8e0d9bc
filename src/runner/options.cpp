#include "runner/options.hpp"

#include <cmath>
#include <string_view>
#include <vector>

#include "runner/table.hpp"
#include "util/convert.hpp"

namespace kovalt {

namespace {

const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options o;
    const OptionSpec options[] = {
        {"engine", 'e', &o.engine},   {"file", 'f', &o.file},     {"movetime", 't', &o.movetime},
        {"depth", 'd', &o.depth},     {"nodes", 'n', &o.nodes},   {"hash", 'H', &o.hash},
        {"cpu", 'c', &o.cpu},         {"analyse", 'a', &o.analyse}, {"MEA", 'M', &o.MEA},
        {"bonus", 'b', &o.bonus},     {"loop", 'l', &o.loop},     {"verbose", 'v', &o.verbose},
        {"quiet", 'q', &o.quiet},     {"version", 'V', &o.version}, {"help", 'h', &o.help},
        {"debug", 'g', &o.debug},
    };
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    parseArguments(arguments, options, NameCase::exact);
    return o;
}

void writeUsage(std::FILE* out, const char* program, const Options& o) {
    std::fprintf(out, "%s --engine|-e <chess engine> --file|-f <epd file> [options]\n", program);
    std::fputs("test an engine with a set of epd files\n", out);
    std::fputs("\t--file|-f <epd file>  EPD file to test\n", out);
    std::fputs("\t--engine|-e <engine>  Use an external engine executable (default: use embedded ondrel)\n", out);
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
