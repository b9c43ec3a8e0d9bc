#pragma once
// What an input line asks of the engine: the one rule that the idle command loop and
// a running search both read lines by.
//
// A line is read word by word (words are separated by blanks). Its command is its first
// word that is exactly one of the command words "uci", "debug", "isready", "setoption",
// "register", "ucinewgame", "position", "go", "stop", "ponderhit", "quit" or "xboard",
// case-sensitively; words before it that are no command are passed over, as a UCI
// client expects of an engine that meets a token it does not know. A command word is
// never found inside another word ("quitting", "algorithm"), and words after the command
// are its arguments, whatever they spell ("setoption name stop value 1" is setoption).
// The local commands "test", "perft" and "bench" count only as the first word. A line
// that is empty, holds only blanks or begins with '#' asks for nothing; a line with
// words but no command word is unknown.
#include <string>
#include <string_view>

#include "search/search.hpp"

namespace kovalt {

// The answer to "isready", from the idle loop and from a running search alike.
inline constexpr std::string_view readyAnswer = "readyok";

enum class Command {
    none,  // an empty or blank line, or a '#' note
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
    // Everything after the command word, leading blank included; the whole line for
    // the local commands, for unknown lines and for lines that ask nothing.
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
