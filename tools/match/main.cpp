// match: plays games between two UCI engines and measures their Elo difference.
#include <atomic>
#include <csignal>
#include <iostream>

#include "match/options.hpp"

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) {
    // The first Ctrl-C lets the games in progress finish; a second one ends at once.
    interrupted.store(true);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kovalt::match;
    MatchOptions options;
    try {
        if (!parseArguments({argv + 1, argv + argc}, options)) {
            std::cerr << usage();
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "match: " << e.what() << "\n" << usage();
        return 1;
    }
    // A dead engine must turn into a failed write, not end the runner.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onInterrupt);
    try {
        const MatchResult result = runMatch(options, std::cout, &interrupted);
        printSummary(options, result, std::cout);
    } catch (const std::exception& e) {
        std::cerr << "match: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
