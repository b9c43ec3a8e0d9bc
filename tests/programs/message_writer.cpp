// Test program: logs numbered notes to <argument>-<pid>.log without end; after the
// first 200 it sends "ready" on standard output, so a test can kill it while it writes.
#include "util/message.hpp"

#include <cstdint>

int main(int argc, char** argv) {
    kovalt::Message message(argc > 1 ? argv[1] : "writer");
    message.logOn();
    for (uint64_t n = 0;; ++n) {
        message.log<'#'>("note ", n, " of a run that is killed while it writes");
        if (n == 200) message.send("ready");
    }
}
