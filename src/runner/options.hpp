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
// after "=". Arguments that are not options are ignored. Throws OptionError for an
// unknown option or a missing value and ConversionError for a bad number.
Options parseOptions(int argc, char** argv);

// The usage text, showing the values the options have after parsing.
void writeUsage(std::FILE* out, const char* program, const Options& options);

// What follows "go": the depth, node and move time limits that are set.
std::string goLimits(const Options& options);

}  // namespace kovalt
