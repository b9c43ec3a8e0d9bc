// The engine host: builds the channel, the position, the table and one task, sets the
// defaults that "uci" announces, and runs the command loop on standard input.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "uci/uci.hpp"
#include "util/memory.hpp"
#include "util/output.hpp"

int main() {
    using namespace kovalt;
    // A closed standard output then fails a write (the loop ends) instead of killing
    // the process in the middle of a line; so does an output or a Log file that reaches
    // the file-size limit (the Log is then closed and the engine serves on).
    std::signal(SIGPIPE, SIG_IGN);
    failWritesPastSizeLimit();
    useOneAllocatorPool();
    try {
        Message message("engine");
        auto board = std::make_unique<Board>();
        auto table = std::make_unique<TranspositionTable>();  // outlives the tasks
        auto uci = std::make_unique<Uci>(*board, message);
        uci->name = "Ondrel 1.0";
        uci->search.tt = table.get();
        uci->resize(uci->hashDefault);
        uci->threads(uci->threadsDefault);
        uci->multiPv = 1;
        uci->notAnalysing = true;
        uci->affinity = "0";  // step 0: threads are not placed
        uci->loop(true);
        // A reader that has gone (a closed pipe) needs no word; any other failed write
        // of the output (a full disk, a file-size limit) lost what the engine said.
        if (const int error = message.outputFailure(); error != 0 && error != EPIPE) {
            std::fprintf(stderr, "ondrel: %s\n", OutputError(error).what());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ondrel: %s\n", e.what());
        return 1;
    }
    // The reader thread may still be blocked in a read: it shares nothing that goes
    // away here, and the process does not wait for it.
    return 0;
}
