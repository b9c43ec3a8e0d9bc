#include "client/wait_bound.hpp"

#include <algorithm>

namespace kovalt {

WaitBound::Duration WaitBound::nextWait() const {
    return std::clamp<Duration>(left(), Duration::zero(), slice);
}

bool WaitBound::charge(Duration waited, Clock::time_point now) {
    const Duration took = now - last_;
    last_ = now;
    const bool paused = took > waited + lateness;
    if (!paused) {
        charged_ += took;
        return false;
    }
    charged_ += waited;
    // A bound that was about to pass, or had passed in the slice of the pause, gives the
    // engine time again; then its last read is due again too.
    charged_ = std::min(charged_, limit_ - Duration(afterPause));
    if (!passed()) lastReadTaken_ = false;
    return true;
}

bool WaitBound::lastRead() {
    if (!passed() || lastReadTaken_) return false;
    lastReadTaken_ = true;
    return true;
}

}  // namespace kovalt
