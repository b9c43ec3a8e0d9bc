// Reading an input line as a command; see command.hpp for the rule.
#include "uci/command.hpp"

#include <array>

namespace kovalt {

namespace {

bool contains(std::string_view line, std::string_view word) { return line.find(word) != std::string_view::npos; }
bool begins(std::string_view line, std::string_view word) { return line.substr(0, word.size()) == word; }

struct Keyword {
    std::string_view word;
    Command command;
    bool atStart;  // counts only at the very start of the line
};

// The order of the rule: the first match wins.
constexpr std::array keywords{
    Keyword{"ucinewgame", Command::ucinewgame, false}, Keyword{"uci", Command::uci, false},
    Keyword{"isready", Command::isready, false},       Keyword{"setoption", Command::setoption, false},
    Keyword{"position", Command::position, false},     Keyword{"go", Command::go, false},
    Keyword{"stop", Command::stop, false},             Keyword{"ponderhit", Command::ponderhit, false},
    Keyword{"quit", Command::quit, false},             Keyword{"test", Command::test, true},
    Keyword{"perft", Command::perft, true},            Keyword{"bench", Command::bench, true},
    Keyword{"debug", Command::ignored, false},         Keyword{"register", Command::ignored, false},
    Keyword{"xboard", Command::xboard, false},
};

}  // namespace

CommandLine readCommand(std::string_view line) {
    if (line.empty() || line[0] == '#') return {Command::none, line};
    for (const Keyword& k : keywords) {
        if (k.atStart) {
            if (begins(line, k.word)) return {k.command, line};
        } else if (contains(line, k.word)) {
            return {k.command, line.substr(line.find(k.word) + k.word.size())};
        }
    }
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
