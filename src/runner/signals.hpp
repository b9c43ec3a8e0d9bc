#pragma once
// The engine never outlives the runner: a signal that ends the runner ends the engine
// first.
#include <csignal>
#include <utility>
#include <vector>

namespace kovalt {

// While it lives, every signal that would end the runner and that it can catch
// (interrupt, hang-up, termination, faults and the like) ends the engines first and then
// the runner, by the same signal, so that its status is the one the signal gives (128 +
// its number). A signal that is ignored, or that someone else handles, is left alone;
// the previous handling comes back when the object goes.
class EndEnginesOnSignals {
public:
    EndEnginesOnSignals();
    ~EndEnginesOnSignals();
    EndEnginesOnSignals(const EndEnginesOnSignals&) = delete;
    EndEnginesOnSignals& operator=(const EndEnginesOnSignals&) = delete;

private:
    std::vector<std::pair<int, struct sigaction>> previous;
};

// Ends the process by the signal, as its default handling would.
[[noreturn]] void endBySignal(int signal);

}  // namespace kovalt
