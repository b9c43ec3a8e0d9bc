#pragma once
// One UCI engine taking part in games: a child process driven through the project's
// engine client, where every read has a deadline so that a hung engine can never hold
// up the caller.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/types.hpp"
#include "client/engine.hpp"

namespace kovalt::match {

// How to start an engine and what to set up in it.
struct EngineSpec {
    std::string command;  // program and arguments, separated by blanks
    std::string name;     // shown in the PGN and the reports; the engine's own name when empty
    std::vector<std::pair<std::string, std::string>> options;  // "setoption" name and value
};

// The words of a command line, split at blanks (no quoting).
std::vector<std::string> commandWords(const std::string& command);

class Player {
public:
    // Time allowed for the handshake answers and for "readyok".
    static constexpr double answerSeconds = 15;

    explicit Player(EngineSpec spec);

    // Starts the child and goes through "uci", the options and "isready". Throws
    // EngineError when the engine cannot be started or does not answer in time.
    void start();
    // Ends the child and starts it again: after a time loss or a crash the old
    // process is in no known state.
    void restart();
    // "ucinewgame" and a ready wait; a fault restarts the engine once.
    void newGame();
    void quit();

    struct Answer {
        enum class Kind { move, timeout, crash } kind = Kind::move;
        Move move = 0;       // as read from the text, not yet tested for legality
        std::string text;    // the bestmove word
        double seconds = 0;  // from "go" to "bestmove"
        int32_t score = INT32_MIN;  // the last reported score of the main line (mover's view)
        int32_t depth = 0;
    };
    // Receives the text after "info " of every analysis line, for callers that want
    // more than the main line's last score (the lines of a MultiPV search, say).
    using InfoSink = std::function<void(std::string_view)>;

    // Sends the position and the go command and waits for "bestmove" up to the given
    // number of seconds after the "go".
    Answer think(const std::string& position, const std::string& go, double limitSeconds,
                 const InfoSink& sink = {});

    const std::string& name() const { return name_; }
    bool running() const { return engine_.pid >= 0; }

private:
    std::string readUntil(std::string_view wanted, Chrono::Clock::time_point deadline, bool prefix);

    EngineSpec spec_;
    Engine engine_;
    std::string name_;
};

}  // namespace kovalt::match
