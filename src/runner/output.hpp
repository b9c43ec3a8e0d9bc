#pragma once
// The runner's own output: what has been judged is written out at once, and a write
// that fails ends the run.
#include <cstdio>
#include <stdexcept>

namespace kovalt {

// A write to the output failed: its reader has gone (a closed pipe) or the file cannot
// take more (a full disk). Nothing later could be read, so the run ends.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(int error);
    int error;  // errno of the failed write
};

// Writes out everything the stream holds; throws OutputError when that or any earlier
// write to it failed.
void flushOutput(std::FILE* out);

}  // namespace kovalt
