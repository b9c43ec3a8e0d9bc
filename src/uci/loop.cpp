// The command loop: takes the input lines one at a time and dispatches each by the
// first keyword it contains.
#include <exception>
#include <fcntl.h>

#include "board/selftest.hpp"
#include "uci/uci.hpp"

namespace kovalt {

namespace {

bool contains(std::string_view line, std::string_view word) { return line.find(word) != std::string_view::npos; }
bool begins(std::string_view line, std::string_view word) { return line.substr(0, word.size()) == word; }
// Everything after the first occurrence of the keyword, leading blank included.
std::string_view after(std::string_view line, std::string_view word) {
    return line.substr(line.find(word) + word.size());
}

bool standardInputOpen() { return ::fcntl(0, F_GETFD) != -1; }

}  // namespace

bool Uci::reportError(std::string_view what) {
    try {
        message.send("info error ", what);
        return true;
    } catch (...) {
        // Standard output itself has gone: nobody is left to serve.
        return false;
    }
}

void Uci::loop(bool startReader) {
    if (startReader) {
        message.daemon();
        if (!standardInputOpen()) return;
    }
    for (;;) {
        const std::string line = message.retrieve();
        if (!line.empty() && line[0] != '#') {
            // One bad command is answered and the engine goes on serving: every
            // handler leaves the engine's state as it was when it fails.
            bool goOn = true;
            try {
                goOn = dispatch(line);
            } catch (const std::exception& e) {
                goOn = reportError(e.what());
            } catch (...) {
                goOn = reportError("unknown failure");
            }
            if (!goOn) return;
        }
        if (message.isClosed()) return;
    }
}

bool Uci::dispatch(const std::string& line) {
    // The rules are tested in this order; keywords count anywhere in the line and are
    // case-sensitive ("ucinewgame" first, since it contains "uci"), and the local
    // commands only at its very start.
    if (contains(line, "ucinewgame")) ucinewgame();
    else if (contains(line, "uci")) uci();
    else if (contains(line, "isready")) message.send("readyok");
    else if (contains(line, "setoption")) setoption(after(line, "setoption"));
    else if (contains(line, "position")) position(after(line, "position"));
    else if (contains(line, "go")) go(after(line, "go"));
    else if (contains(line, "stop")) play();
    else if (contains(line, "ponderhit")) play();
    else if (contains(line, "quit")) return false;
    else if (begins(line, "test")) test();
    else if (begins(line, "perft")) {
        // The local commands perft and bench come with their own module.
    } else if (begins(line, "bench")) {
    } else if (contains(line, "debug") || contains(line, "register")) {
        // No debug mode and no registration: accepted and ignored.
    } else if (contains(line, "xboard")) {
        message.send("tellusererror ", name, " only supports the UCI protocol");
        return false;
    } else {
        message.log<'#'>("error unknown command: '", line, "'");
    }
    return true;
}

}  // namespace kovalt
