// The search behind the front end: the table size, the tasks, the clearing, and the
// search run of "go" with its answer.
#include <algorithm>

#include "uci/uci.hpp"

namespace kovalt {

void Uci::resize(uint64_t mb) { (void)std::clamp<uint64_t>(mb, 1, hashMax); }

void Uci::threads(int n) { (void)std::clamp(n, 1, threadsMax); }

void Uci::clearSearch() {}

void Uci::placeTasks() {}

void Uci::go(std::string_view text) {
    readGo(text);
    message.send("info error no search in this build");
}

void Uci::bestmove() {}

void Uci::play() {
    if (pondering || infinite) bestmove();
}

}  // namespace kovalt
