#pragma once
// The runner's command line.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "util/options.hpp"

namespace kovalt {

struct Options {
    std::string engine;
    std::string file;
    double movetime = std::numeric_limits<double>::infinity();  // seconds
    int32_t depth = 127;
    uint64_t nodes = std::numeric_limits<uint64_t>::max();
    int32_t hash = 256;  // MB
    int32_t cpu = 1;
    bool analyse = false;
    bool MEA = false;
    bool bonus = false;
    int32_t loop = 1;
    bool verbose = false;
    bool quiet = false;
    bool version = false;
    bool help = false;
    bool debug = false;
};

// Long names take two dashes, short ones one; a value follows as the next argument or
// after "=". Throws OptionError for an unknown option, a missing value, a word that
// belongs to no option, or a number that does not read, is negative or is not finite
// (its message names the option).
Options parseOptions(int argc, char** argv);

// Whether the MEA points are weighed by how soon the move was found: asked for, and
// the search limited by the move time alone.
bool timeBonus(const Options& options);

// Throws OptionError for options that cannot make a run together: the time bonus in
// MEA mode without a move time above 0 to measure the lock time against.
void checkTogether(const Options& options);

// The usage text, showing the values the options have after parsing.
void writeUsage(std::FILE* out, const char* program, const Options& options);

// What follows "go": the depth, node and move time limits that are set.
std::string goLimits(const Options& options);

}  // namespace kovalt
