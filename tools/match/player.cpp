/*
 * Drives one UCI engine child process: start, restart, a new game, timed searches and pondering,
 * with every read bounded by a deadline. readUntil serves the handshake and the ready waits,
 * picking up "id name" along the way. think, ponderhit and stopPondering all pass through
 * sendTimed, which starts a Chrono before sending; await then reads "info" lines until "bestmove".
 * Failures while sending a search or waiting for its answer become an Answer of kind crash,
 * whereas start, readUntil and ponder let EngineError propagate. pondering_ marks an unanswered
 * ponder search, which newGame drains first.
 */
#include "match/player.hpp"

#include <sstream>

#include "runner/text.hpp"

namespace kovalt::match {

namespace {

// Turns a span in seconds into a time point on the Chrono clock: after(15) is 15 seconds from the
// call.
Chrono::Clock::time_point after(double seconds) {
    return Chrono::Clock::now() +
           std::chrono::duration_cast<Chrono::Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

std::vector<std::string> commandWords(const std::string& command) {
    std::vector<std::string> out;
    for (std::string_view w : words(command)) out.emplace_back(w);
    return out;
}

Player::Player(EngineSpec spec) : spec_(std::move(spec)), engine_(spec_.command), name_(spec_.name) {
    // engine_ is built from the raw command string; the command is then replaced by its words, and
    // a blank command throws before anything is launched.
    engine_.command = commandWords(spec_.command);
    if (engine_.command.empty()) throw EngineError("an engine needs a command");
}

// Reads lines up to one that equals (or, with prefix, begins with) the wanted text and
// returns it; throws EngineError when the deadline passes first.
std::string Player::readUntil(std::string_view wanted, Chrono::Clock::time_point deadline, bool prefix) {
    for (;;) {
        std::optional<std::string> line = engine_.receiveUntil(deadline);
        if (!line) throw EngineError("the engine '" + name_ + "' did not answer in time");
        if (prefix ? line->starts_with(wanted) : *line == wanted) return std::move(*line);
        std::string_view rest = *line;
        // "id name" sets the shown name only when the spec left it empty; any other unwanted line
        // is skipped.
        if (consume(rest, "id name") && spec_.name.empty()) name_ = std::string(strip(rest));
    }
}

void Player::start() {
    engine_.start();
    engine_.send("uci");
    // Each wait gets its own fresh startSeconds deadline, and options are sent only after "uciok",
    // as UCI requires.
    readUntil("uciok", after(spec_.startSeconds), false);
    for (const auto& [option, value] : spec_.options) engine_.send("setoption name ", option, " value ", value);
    engine_.send("isready");
    readUntil("readyok", after(spec_.startSeconds), false);
    // Falls back to the program word when neither the spec nor the engine supplied a name.
    if (name_.empty()) name_ = engine_.command[0];
}

void Player::restart() {
    // The new process has no search running, so the flag must not survive the restart.
    pondering_ = false;
    engine_.stop();
    start();
}

void Player::quit() { engine_.quit(); }

void Player::newGame() {
    // A ponder search left from the last game ends first: its answer is nobody's move.
    if (pondering_ && stopPondering(answerSeconds).kind != Answer::Kind::move) {
        // A timed-out or crashed stop leaves the process in an unknown state; start's own
        // "isready" then stands in for the new-game wait.
        restart();
        return;
    }
    try {
        engine_.send("ucinewgame");
        engine_.send("isready");
        readUntil("readyok", after(answerSeconds), false);
    } catch (const EngineError&) {
        // A failed send or a missed "readyok" restarts once; a failure during that restart
        // propagates.
        restart();
    }
}

Player::Answer Player::think(const std::string& position, const std::string& go, double limitSeconds,
                             const InfoSink& sink) {
    try {
        engine_.send(position);
    } catch (const EngineError&) {
        Answer answer;
        answer.kind = Answer::Kind::crash;
        return answer;
    }
    return sendTimed(go, limitSeconds, sink);
}

void Player::ponder(const std::string& position, const std::string& go) {
    engine_.send(position);
    engine_.send(go);
    pondering_ = true;
}

Player::Answer Player::ponderhit(double limitSeconds, const InfoSink& sink) {
    // The flag is cleared before sending, so a failure still leaves no ponder search on record.
    pondering_ = false;
    return sendTimed("ponderhit", limitSeconds, sink);
}

Player::Answer Player::stopPondering(double limitSeconds) {
    pondering_ = false;
    return sendTimed("stop", limitSeconds, {});
}

Player::Answer Player::sendTimed(std::string_view command, double limitSeconds, const InfoSink& sink) {
    Chrono chrono;
    try {
        chrono.start();
        engine_.send(command);
    } catch (const EngineError&) {
        Answer answer;
        answer.kind = Answer::Kind::crash;
        return answer;
    }
    return await(chrono, limitSeconds, sink);
}

Player::Answer Player::await(const Chrono& chrono, double limitSeconds, const InfoSink& sink) {
    Answer answer;
    try {
        // The deadline counts from just after the line was sent, not from when the Chrono started.
        const auto deadline = after(limitSeconds);
        for (;;) {
            std::optional<std::string> line = engine_.receiveUntil(deadline);
            if (!line) {
                answer.kind = Answer::Kind::timeout;
                answer.seconds = chrono.time();
                return answer;
            }
            std::string_view rest = *line;
            if (consume(rest, "info ")) {
                if (sink) sink(rest);
                Engine::Info info;
                // A malformed analysis line says nothing about the game.
                if (!info.read(words(rest)).empty()) continue;
                // Only scored lines with a multiPv of 0 update the answer, so the last such line
                // before "bestmove" wins.
                if (info.score != Engine::Info::noScore && info.multiPv == 0) {
                    answer.score = info.score;
                    answer.depth = info.depth;
                }
            } else if (consume(rest, "bestmove")) {
                answer.seconds = chrono.time();
                const std::vector<std::string_view> w = words(rest);
                answer.text = w.empty() ? "" : std::string(w[0]);
                answer.move = fromPan(answer.text);
                // "bestmove e2e4 ponder e7e5" gives text "e2e4" and ponder "e7e5".
                if (w.size() >= 3 && w[1] == "ponder") answer.ponder = std::string(w[2]);
                return answer;
            }
        }
    } catch (const EngineError&) {
        // Any score and depth collected before the fault stay in the answer.
        answer.kind = Answer::Kind::crash;
        answer.seconds = chrono.time();
        return answer;
    }
}

}  // namespace kovalt::match
