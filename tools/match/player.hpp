#pragma once
// One UCI engine taking part in games: a child process driven through the project's
// engine client, where every read has a deadline so that a hung engine can never hold
// up the caller.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/types.hpp"
#include "client/engine.hpp"

namespace kovalt::match {

// How an interface lets an engine think on the opponent's time, after each answer that
// names the reply it expects:
//   - hit: "go ponder" on the expected reply with the clocks after the answer; "ponderhit"
//     when the reply comes, otherwise "stop" and a plain "go" (what graphical interfaces do);
//   - stop: "go ponder" with the clocks of the "go" just answered, always ended by "stop"
//     and a plain "go" of the position the reply made (what some client libraries do).
enum class Ponder { off, hit, stop };

// How long an engine may take to start, from its launch to "uciok" and again from its
// options to "readyok": the runner's patience for the same answers. An engine may load
// files or make a large table first, and a loaded machine makes a start many times
// slower than an idle one (15 s, the bound before this one, ended the start of a
// sanitizer build of ondrel beside busy processes), while the answers of an engine
// that runs keep their own bounds.
inline constexpr double defaultStartSeconds = std::chrono::duration<double>(Engine::Patience{}.ready).count();

// How to start an engine and what to set up in it.
struct EngineSpec {
    std::string command;  // program and arguments, separated by blanks
    std::string name;     // shown in the PGN and the reports; the engine's own name when empty
    std::vector<std::pair<std::string, std::string>> options;  // "setoption" name and value
    Ponder ponder = Ponder::off;
    double startSeconds = defaultStartSeconds;
};

// The words of a command line, split at blanks (no quoting).
std::vector<std::string> commandWords(const std::string& command);

class Player {
public:
    // Time allowed for "readyok" and the answer to "stop" once the engine runs.
    static constexpr double answerSeconds = 15;

    explicit Player(EngineSpec spec);

    // Starts the child and goes through "uci", the options and "isready". Throws
    // EngineError when the engine cannot be started or does not answer within the
    // spec's startSeconds.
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
        std::string ponder;  // the word after "ponder" ("" for none)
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

    // Starts a ponder search: the position (the expected reply made) and "go ponder ...".
    void ponder(const std::string& position, const std::string& go);
    // Ends it by "ponderhit": the answer, its seconds counted from the "ponderhit".
    Answer ponderhit(double limitSeconds, const InfoSink& sink = {});
    // Ends it by "stop" and reads its answer, which is not played; a timeout or a crash
    // as the kind, the seconds from the "stop" in any case.
    Answer stopPondering(double limitSeconds);
    bool pondering() const { return pondering_; }
    Ponder ponderMode() const { return spec_.ponder; }

    const std::string& name() const { return name_; }
    bool running() const { return engine_.pid >= 0; }

private:
    std::string readUntil(std::string_view wanted, Chrono::Clock::time_point deadline, bool prefix);
    // Reads up to "bestmove" within the limit, the seconds counted on `chrono`.
    Answer await(const Chrono& chrono, double limitSeconds, const InfoSink& sink);
    // Sends the line that asks for an answer ("go", "ponderhit", "stop") and waits for
    // the answer, timed from that line.
    Answer sendTimed(std::string_view command, double limitSeconds, const InfoSink& sink);
    bool pondering_ = false;

    EngineSpec spec_;
    Engine engine_;
    std::string name_;
};

}  // namespace kovalt::match
