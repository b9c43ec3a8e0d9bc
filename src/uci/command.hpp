#pragma once
// What an input line asks of the engine: the one rule that the idle command loop and
// a running search both read lines by.
//
// A line asks for the first command of this order whose keyword it contains anywhere,
// case-sensitively: "ucinewgame" (before "uci", which it contains), "uci", "isready",
// "setoption", "position", "go", "stop", "ponderhit", "quit"; then the local commands
// "test", "perft" and "bench", which count only at the very start of the line; then
// "debug" and "register" (accepted and ignored) and "xboard" anywhere. An empty line
// and a line that begins with '#' ask for nothing; any other line is unknown.
#include <string>
#include <string_view>

#include "search/search.hpp"

namespace kovalt {

// The answer to "isready", from the idle loop and from a running search alike.
inline constexpr std::string_view readyAnswer = "readyok";

enum class Command {
    none,  // an empty line or a '#' note
    ucinewgame,
    uci,
    isready,
    setoption,
    position,
    go,
    stop,
    ponderhit,
    quit,
    test,
    perft,
    bench,
    ignored,  // "debug", "register"
    xboard,
    unknown,
};

struct CommandLine {
    Command command = Command::none;
    // Everything after the first occurrence of the keyword, leading blank included;
    // the whole line for the local commands and for unknown lines.
    std::string_view rest;
};

CommandLine readCommand(std::string_view line);

// The same rule seen from a running search: what a queued line (nullptr for the end of
// the input) asks of it. "quit", "xboard" and the end of the input end the command
// loop, so they ask the search to end too.
Request requestOf(const std::string* line);

// What the front end hands to its search: the rule above and the readiness answer.
Listener engineListener();

}  // namespace kovalt
