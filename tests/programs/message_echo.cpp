// Test program: a channel reading standard input on its daemon reader. Sends back
// every non-empty line it takes; returns at once on "return", still reading, and
// on "quit" or when the input has ended. With an argument, logs to <argument>-<pid>.log.
#include "util/message.hpp"

#include <string>

int main(int argc, char** argv) {
    kovalt::Message message(argc > 1 ? argv[1] : "echo");
    if (argc > 1) message.logOn();
    message.daemon();
    while (!message.isClosed()) {
        const std::string line = message.retrieve();
        if (line.empty()) continue;
        message.send(line);
        if (line == "return" || line == "quit") break;
    }
    message.send("end");
    return 0;
}
