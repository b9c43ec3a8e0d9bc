#include "util/output.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace kovalt {

namespace {

// Set once, before any child is started; read in a child between fork and exec.
volatile std::sig_atomic_t sizeLimitSignalIgnored = 0;

}  // namespace

OutputError::OutputError(int e)
    : std::runtime_error(std::string("cannot write to standard output: ") + std::strerror(e)), error(e) {}

int failedWriteError() { return errno != 0 ? errno : EIO; }

void flushOutput(std::FILE* out) {
    errno = 0;
    // A write that failed inside an earlier call leaves the error flag; the flush then
    // tries what is left again, which tells why.
    if (std::fflush(out) != 0 || std::ferror(out)) throw OutputError(failedWriteError());
}

void failWritesPastSizeLimit() {
    struct sigaction before {};
    if (sigaction(SIGXFSZ, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, nullptr) == 0) sizeLimitSignalIgnored = 1;
}

bool sizeLimitSignalIgnoredHere() { return sizeLimitSignalIgnored != 0; }

}  // namespace kovalt
