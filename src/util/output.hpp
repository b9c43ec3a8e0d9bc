#pragma once
// Standard output as both halves write it: a write that fails is an error the caller
// sees, never the end of the process.
#include <cstdio>
#include <stdexcept>

namespace kovalt {

// A write to the output failed: its reader has gone (a closed pipe), or the file cannot
// take more (a full disk, a file-size limit).
class OutputError : public std::runtime_error {
public:
    explicit OutputError(int error);
    int error;  // errno of the failed write
};

// The reason a write just failed: errno, or EIO when the failing call set none.
int failedWriteError();

// Writes out everything the stream holds; throws OutputError when that or any earlier
// write to it failed.
void flushOutput(std::FILE* out);

// A write past the process's file-size limit ("ulimit -f") then fails with EFBIG, like
// a write to a full disk, instead of ending the process by SIGXFSZ: the log or the
// output that cannot grow is the loss, not the work. Only a default handling is
// changed; one that someone else has chosen stays. Call it before any thread starts.
void failWritesPastSizeLimit();

// Whether failWritesPastSizeLimit changed the handling: a child process then gets the
// default back before it runs its own program. Safe to read between fork and exec.
bool sizeLimitSignalIgnoredHere();

}  // namespace kovalt
