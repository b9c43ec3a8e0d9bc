/*
 * Builds the help text that tests compare the runner's output with. The caller's program name
 * starts the first line, and the depth and loop values are spliced into their lines, so a test
 * expecting other limits passes just those two strings.
 */
#pragma once
// The runner's usage text as a user reads it, with the values that the depth and loop
// lines show; the other lines hold the defaults.
#include <string>

namespace kovalt::testing {

inline std::string usageText(const std::string& program, const std::string& depth = "127",
                             const std::string& loop = "1") {
    // The literals between the + signs are adjacent string literals that the compiler joins, so
    // each + appends one long block to a std::string. The first + needs program to be a
    // std::string, because two literals cannot be added.
    return program + " --engine|-e <chess engine> --file|-f <epd file> [options]\n"
           "test an engine with a set of epd files\n"
           "\t--file|-f <epd file>  EPD file to test (required)\n"
           "\t--engine|-e <engine>  UCI engine executable: a path, or a name on the PATH (required)\n"
           "\t--movetime|-t <time>  Maximum time per move in seconds (default: inf)\n"
           "\t--depth|-d <depth>    Maximum depth per move (default: " + depth + ")\n"
           "\t--nodes|-n <nodes>    Maximum nodes per move (default: 18446744073709551615)\n"
           "\t--hash|-H <size>      Hash size in Mb (default 256 MB)\n"
           "\t--analyse|-a          Set Engine into analyse mode\n"
           "\t--cpu|-c <threads>    Cpu number (default 1 cpu)\n"
           "\t--MEA|-M              MEA score (default false)\n"
           "\t--bonus|-b            Use time bonus in MEA Score (default false)\n"
           "\t--loop|-l <repeat>    Repeat the test several times (default \xc3\x97" + loop + ")\n"
           "\t--verbose|-v          More verbose output (default: false)\n"
           "\t--quiet|-q            Less verbose output (default: false)\n"
           "\t--debug|-g            Log on to a debug file (default: false)\n"
           "\t--help|-h             Display this help\n"
           "\n"
           "  --version|-V          Show version number\n";
}

}  // namespace kovalt::testing
