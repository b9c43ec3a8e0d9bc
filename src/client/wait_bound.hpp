#pragma once
// A bound on a wait for the engine that counts only the time the runner runs: while the
// runner is stopped (SIGSTOP, Ctrl-Z) the engine is, as a rule, stopped with it, and even
// when it is not, the runner has not been there to read its answer.
//
// The waiting is done in slices of at most `slice`, and each slice is charged as it
// took on the monotonic clock, unless it took far longer than the wait asked for: then
// the runner was stopped (or not run at all) in it, and only the wait asked for is
// charged. A pause therefore costs a bound at most one slice; a pause shorter than
// `lateness` cannot be told from a busy machine and is charged as it took.
#include <chrono>

namespace kovalt {

class WaitBound {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;

    // The longest single wait, and so the most of a pause a bound can be charged.
    static constexpr std::chrono::milliseconds slice{100};
    // How much longer than asked a wait may take on a busy machine and still count as
    // waited in full.
    static constexpr std::chrono::milliseconds lateness{250};
    // After a pause the engine, which has as a rule been stopped too, must get going
    // again: a bound has at least this much left then, however little it had before.
    static constexpr std::chrono::milliseconds afterPause{2000};

    explicit WaitBound(Duration limit, Clock::time_point now = Clock::now()) : limit_(limit), last_(now) {}

    Duration limit() const { return limit_; }
    Duration left() const { return limit_ - charged_; }
    bool passed() const { return charged_ >= limit_; }

    // How long the next single wait may be: what is left, at most one slice.
    Duration nextWait() const;

    // Charges the time since the last charge (or the start), in which the runner asked
    // to wait `waited` in all. Returns whether it found a pause.
    bool charge(Duration waited, Clock::time_point now = Clock::now());

    // Once the bound has passed: true the first time it is asked, so that what the
    // engine has sent by then is read once more before the bound is declared passed.
    // A pause that gives the bound time again makes that last read due again later.
    bool lastRead();

private:
    Duration limit_;
    Duration charged_{};
    Clock::time_point last_;
    bool lastReadTaken_ = false;
};

}  // namespace kovalt
