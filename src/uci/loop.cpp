// The command loop: takes the input lines one at a time and dispatches each by the
// command it asks for (command.hpp holds the rule).
#include <exception>
#include <fcntl.h>

#include "board/selftest.hpp"
#include "uci/command.hpp"
#include "uci/local.hpp"
#include "uci/uci.hpp"

namespace kovalt {

namespace {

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
        // One bad command is answered and the engine goes on serving: every handler
        // leaves the engine's state as it was when it fails.
        bool goOn = true;
        try {
            goOn = dispatch(line);
        } catch (const std::exception& e) {
            goOn = reportError(e.what());
        } catch (...) {
            goOn = reportError("unknown failure");
        }
        // The local commands write to the output directly; a failure of theirs is seen
        // here. Once the output has failed nothing the engine says reaches anyone.
        message.checkOutput();
        if (!goOn || message.isClosed() || message.outputFailure() != 0) break;
    }
    // A search still waiting for its "stop" is answered before the engine ends: every
    // "go" gets its "bestmove".
    try {
        sendLateAnswer();
    } catch (...) {
        // Standard output has gone: nobody waits for the answer.
    }
}

bool Uci::dispatch(const std::string& line) {
    const CommandLine c = readCommand(line);
    switch (c.command) {
        case Command::none: break;
        case Command::ucinewgame: ucinewgame(); break;
        case Command::uci: uci(); break;
        case Command::isready: message.send(readyAnswer); break;
        case Command::setoption: setoption(c.rest); break;
        case Command::position: position(c.rest); break;
        case Command::go: go(c.rest); break;
        case Command::stop: play(false); break;
        case Command::ponderhit: play(true); break;
        case Command::quit: return false;
        case Command::test: test(); break;
        case Command::perft: perftCommand(line, board, positionRefused); break;
        case Command::bench: benchCommand(line, *this); break;
        case Command::ignored: break;  // no debug mode and no registration
        case Command::xboard:
            message.send("tellusererror ", name, " only supports the UCI protocol");
            return false;
        case Command::unknown:
            // Told, not only logged: a client that mistyped a command learns why nothing
            // happened.
            message.log<'#'>("error unknown command: '", line, "'");
            message.send("info error unknown command: '", line, "'");
            break;
    }
    return true;
}

}  // namespace kovalt
