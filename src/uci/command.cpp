// Reading an input line as a command; see command.hpp for the rule.
#include "uci/command.hpp"

#include <array>

#include "util/words.hpp"

namespace kovalt {

namespace {

struct Keyword {
    std::string_view word;
    Command command;
};

// The words that are a command wherever they stand before the command's arguments.
constexpr std::array commandWords{
    Keyword{"uci", Command::uci},
    Keyword{"debug", Command::ignored},
    Keyword{"isready", Command::isready},
    Keyword{"setoption", Command::setoption},
    Keyword{"register", Command::ignored},
    Keyword{"ucinewgame", Command::ucinewgame},
    Keyword{"position", Command::position},
    Keyword{"go", Command::go},
    Keyword{"stop", Command::stop},
    Keyword{"ponderhit", Command::ponderhit},
    Keyword{"quit", Command::quit},
    Keyword{"xboard", Command::xboard},
};

// The developer's commands: only as the first word, so that a UCI line never turns
// into a long local job by a stray word.
constexpr std::array localWords{
    Keyword{"test", Command::test},
    Keyword{"perft", Command::perft},
    Keyword{"bench", Command::bench},
};

template <size_t N>
Command lookUp(const std::array<Keyword, N>& table, std::string_view word) {
    for (const Keyword& k : table)
        if (k.word == word) return k.command;
    return Command::none;
}

}  // namespace

// Walks the words in place: a running search reads every queued line by this, so it
// takes no memory.
CommandLine readCommand(std::string_view line) {
    if (line.empty() || line[0] == '#') return {Command::none, line};
    size_t at = 0;
    const std::string_view first = nextWord(line, at);
    if (first.empty()) return {Command::none, line};
    if (const Command local = lookUp(localWords, first); local != Command::none) return {local, line};
    for (std::string_view word = first; !word.empty(); word = nextWord(line, at))
        if (const Command command = lookUp(commandWords, word); command != Command::none)
            return {command, line.substr(at)};
    return {Command::unknown, line};
}

Request requestOf(const std::string* line) {
    if (!line) return Request::quit;
    switch (readCommand(*line).command) {
        case Command::isready: return Request::ready;
        case Command::stop: return Request::stop;
        case Command::ponderhit: return Request::ponderhit;
        case Command::quit:
        case Command::xboard: return Request::quit;
        default: return Request::none;
    }
}

Listener engineListener() {
    Listener listener;
    listener.requestOf = requestOf;
    listener.readyAnswer = readyAnswer;
    return listener;
}

}  // namespace kovalt
