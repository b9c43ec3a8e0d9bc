#include "runner/signals.hpp"

#include <unistd.h>

#include "client/child.hpp"

namespace kovalt {

namespace {

// The signals whose default ends the process. SIGPIPE is not among them: the engine's
// pipe must fail with EPIPE instead (the engine client ignores it), and a closed output
// ends the run through its failed write. Nor is SIGXFSZ: a write past the file-size
// limit fails with EFBIG (failWritesPastSizeLimit), and the output or the log that
// cannot grow says so.
constexpr int ending[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                          SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU,
                          SIGVTALRM, SIGPROF, SIGIO, SIGPWR,    SIGSYS,  SIGSTKFLT};

void onSignal(int signal) {
    endAllChildren();
    endBySignal(signal);
}

}  // namespace

EndEnginesOnSignals::EndEnginesOnSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    // One signal at a time: a second one waits until the first has ended the process.
    sigemptyset(&action.sa_mask);
    for (const int signal : ending) sigaddset(&action.sa_mask, signal);
    for (const int signal : ending) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) continue;
        if (sigaction(signal, &action, nullptr) == 0) previous.emplace_back(signal, before);
    }
}

EndEnginesOnSignals::~EndEnginesOnSignals() {
    for (const auto& [signal, before] : previous) sigaction(signal, &before, nullptr);
}

void endBySignal(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // A signal whose default is not to end the process (never one of ours) ends up here.
    _exit(128 + signal);
}

}  // namespace kovalt
