#include "client/engine.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "board/board.hpp"
#include "client/child.hpp"
#include "runner/table.hpp"
#include "runner/text.hpp"
#include "util/convert.hpp"
#include "util/log_file.hpp"
#include "util/score.hpp"

namespace kovalt {

namespace {

using std::chrono::milliseconds;

// After its input closes, an engine gets this long to end by itself.
constexpr milliseconds closeGrace{200};

// The most a last read before a bound passes takes in: what a few pipe buffers hold,
// so that an engine writing on and on cannot hold the runner there.
constexpr size_t lastReadBytes = size_t{1} << 20;

constexpr double mbPerGB = 1024;

std::string secondsText(WaitBound::Duration time) {
    return general(std::chrono::duration<double>(time).count()) + " s";
}

}  // namespace

int32_t Engine::mateCode(int64_t n) { return scoreOfMateMoves(n); }

std::optional<int32_t> Engine::mateDistance(int32_t score) {
    if (!isMateScore(score) || score == Info::noScore) return std::nullopt;
    return mateMovesOf(score);
}

std::vector<std::string> Engine::Info::read(const std::vector<std::string_view>& tokens) {
    std::vector<std::string> passedOver;
    if (tokens.size() < 2) return passedOver;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view key = tokens[i];
        // A bound is a word of its own, after the score it qualifies.
        if (key == lowerBoundWord) bound = Bound::lower;
        else if (key == upperBoundWord) bound = Bound::upper;
        if (key == "string") break;  // free text runs to the end of the line; its words are not keys
        if (i + 1 == tokens.size()) break;
        const std::string_view value = tokens[i + 1];
        // One field that does not read costs that field only: engines differ in what
        // they write, and the rest of the line still tells the search's progress.
        try {
            if (key == "cp") {
                // Engines report won endings and tablebase wins in large centipawn
                // figures; held below the mates, such a score is never read as one.
                score = static_cast<int32_t>(std::clamp<int64_t>(toLong(value), -maxStaticScore, maxStaticScore));
            } else if (key == "mate") {
                const int64_t n = toLong(value);
                if (n != 0) score = mateCode(n);
            } else if (key == "time") {
                // Milliseconds of a long analysis pass 32 bits after 25 days. A time
                // before the search began would date the line before "go": it would
                // make a negative lock time and earn the whole time bonus.
                const int64_t milliseconds = toLong(value);
                if (milliseconds < 0) throw ConversionError(value, "a number of milliseconds, 0 or more");
                time = static_cast<double>(milliseconds) * 0.001;
                carried |= timeField;
            } else if (key == "depth") {
                depth = static_cast<int32_t>(std::clamp<int64_t>(toLong(value), 0, maxDepth));
                carried |= depthField;
            } else if (key == "nodes") {
                nodes = toUlong(value);
                carried |= nodesField;
            } else if (key == "multipv") {
                multiPv = static_cast<int32_t>(std::clamp<int64_t>(toLong(value), 1, maxMultiPv) - 1);
            } else if (key == "pv") {
                pv.n = 0;
                // The line holds the moves up to the first word that is not exactly one
                // move (e7e5junk, e2e4e7e5): no guess at what the engine meant, and
                // nothing after it is a move of the same line.
                for (size_t j = i + 1; j < tokens.size() && pv.n < Line::capacity; ++j) {
                    const Move m = fromPanWord(tokens[j]);
                    if (m == 0) {
                        std::string note = "'";
                        note.append(tokens[j]).append("' in pv is not one move: the pv ends before it");
                        passedOver.push_back(std::move(note));
                        break;
                    }
                    pv.move[pv.n++] = m;
                }
                carried |= pvField;
            }
        } catch (const ConversionError& e) {
            passedOver.push_back("'" + std::string(key) + " " + std::string(value) + "': " + e.what());
        }
    }
    return passedOver;
}

void Engine::Info::update(const Info& line) {
    const Info earlier = *this;
    *this = line;
    if (!line.carries(depthField)) depth = earlier.depth;
    if (!line.carries(nodesField)) nodes = earlier.nodes;
    if (!line.carries(pvField)) pv = earlier.pv;
    carried |= earlier.carried;
}

std::optional<int32_t> Engine::Info::provenMate() const {
    const std::optional<int32_t> moves = mateDistance(score);
    if (!moves || *moves < 1 || bound == Bound::upper) return std::nullopt;
    return moves;
}

Engine::Engine(std::string path) : command{path}, board(std::make_unique<Board>()), name(std::move(path)) {}

Engine::~Engine() {
    stop();
    if (log) std::fclose(log);
}

void Engine::openLog(const std::string& path) {
    if (log) std::fclose(log);
    log = nullptr;
    const LogFile opened = openLogFile(path);
    // A run asked to keep its dialogue and unable to is stopped before it costs anything.
    if (!opened.file) throw std::system_error(opened.error, "cannot write the debug log '" + path + "'");
    log = opened.file;
    logPath = path;
    logFailed = false;
    // A line at a time, so that a run that is interrupted leaves whole lines.
    std::setvbuf(log, nullptr, _IOLBF, 0);
}

void Engine::writeLog(std::string_view direction, std::string_view line) {
    if (!log || logFailed) return;
    errno = 0;
    std::fwrite(name.data(), 1, name.size(), log);
    std::fwrite(direction.data(), 1, direction.size(), log);
    std::fwrite(line.data(), 1, line.size(), log);
    std::fputc('\n', log);
    if (!std::ferror(log)) return;
    // A full disk or a size limit costs the log, not the run: said once, then the
    // dialogue goes on unlogged.
    logFailed = true;
    const int error = errno;
    std::fprintf(stderr, "warning: cannot write the debug log '%s'%s%s; the run goes on without it\n", logPath.c_str(),
                 error ? ": " : "", error ? std::strerror(error) : "");
    std::fflush(stderr);
}

void Engine::start() {
    // A child that has gone away must not kill the runner with SIGPIPE when it writes
    // the next command: the write fails with EPIPE instead and ends the run as an
    // error. A handler that someone else has installed is left alone.
    struct sigaction pipeAction {};
    if (sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL) {
        pipeAction.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &pipeAction, nullptr);
    }
    try {
        const Child child = startChild(command);
        pid = child.pid;
        input = child.input;
        output = child.output;
    } catch (const std::system_error& e) {
        throw EngineError(e.what());
    }
    pending.clear();
    pendingStart = 0;
    ended = false;
}

void Engine::sendLine(std::string_view text) {
    if (input < 0) throw EngineError("the engine '" + name + "' takes no more input");
    std::string line(text);
    line += '\n';
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(input, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EngineError("cannot write to the engine '" + name + "': " + std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
    writeLog("< ", text);
}

bool Engine::readMore() {
    if (output < 0 || ended) return false;
    if (pendingStart > 0) {
        pending.erase(0, pendingStart);
        pendingStart = 0;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(output, chunk, sizeof chunk);
        if (n > 0) {
            pending.append(chunk, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        ended = true;
        return false;
    }
}

// The next whole line already read from the child (or its unterminated last line once
// its output has ended), logged and without its line terminator.
std::optional<std::string> Engine::takeLine() {
    const size_t end = pending.find('\n', pendingStart);
    if (end == std::string::npos && !(ended && pendingStart < pending.size())) return std::nullopt;
    const size_t stop = end == std::string::npos ? pending.size() : end;
    std::string line = pending.substr(pendingStart, stop - pendingStart);
    pendingStart = end == std::string::npos ? pending.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    writeLog("> ", line);
    return line;
}

std::string Engine::receive() {
    for (;;) {
        if (auto line = takeLine()) return std::move(*line);
        if (!readMore() && pendingStart >= pending.size())
            throw EngineError("the engine '" + name + "' has ended its output");
    }
}

std::optional<std::string> Engine::receiveUntil(Chrono::Clock::time_point deadline) {
    for (;;) {
        if (auto line = takeLine()) return line;
        if (output < 0 || ended) throw EngineError("the engine '" + name + "' has ended its output");
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Chrono::Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd request{output, POLLIN, 0};
        const int ready = poll(&request, 1, static_cast<int>(std::min<int64_t>(left, 1 << 30)));
        if (ready < 0 && errno != EINTR) throw EngineError("cannot read from the engine '" + name + "': " + std::strerror(errno));
        // Readable, or hung up: one read either brings bytes or sees the end.
        if (ready > 0 && !readMore() && pendingStart >= pending.size())
            throw EngineError("the engine '" + name + "' has ended its output");
    }
}

void Engine::readWhatIsThere() {
    for (size_t taken = 0; taken < lastReadBytes && output >= 0 && !ended;) {
        pollfd request{output, POLLIN, 0};
        const int ready = poll(&request, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        const size_t had = pending.size() - pendingStart;
        if (!readMore()) return;
        taken += pending.size() - pendingStart - had;
    }
}

std::optional<std::string> Engine::receiveWithin(WaitBound& bound) {
    for (;;) {
        // Lines already read are looked at whether the bound has passed or not; so is
        // what has come by the time it passes. Past that, the bound holds also for an
        // engine that keeps writing other lines.
        if (auto line = takeLine()) return line;
        if (output < 0 || ended) throw EngineError("the engine '" + name + "' has ended its output");
        if (bound.passed()) {
            if (!bound.lastRead()) return std::nullopt;
            readWhatIsThere();
            continue;
        }
        const auto wait = bound.nextWait();
        pollfd request{output, POLLIN, 0};
        const int ready = poll(&request, 1, static_cast<int>(std::chrono::ceil<milliseconds>(wait).count()));
        if (ready < 0 && errno != EINTR) throw EngineError("cannot read from the engine '" + name + "': " + std::strerror(errno));
        bound.charge(wait);
        // Readable, or hung up: one read either brings bytes or sees the end.
        if (ready > 0 && !readMore() && pendingStart >= pending.size())
            throw EngineError("the engine '" + name + "' has ended its output");
    }
}

std::string Engine::receiveBefore(WaitBound& bound, std::string_view awaited, std::string_view after) {
    if (auto line = receiveWithin(bound)) return std::move(*line);
    throw EngineTimeout("the engine '" + name + "' sent no \"" + std::string(awaited) + "\" within " +
                        secondsText(bound.limit()) + " of \"" + std::string(after) + "\"");
}

Engine::Spin Engine::Spin::read(const std::vector<std::string_view>& tokens) {
    Spin spin;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == "default") spin.byDefault = toLong(tokens[i + 1]);
        else if (tokens[i] == "min") spin.min = toLong(tokens[i + 1]);
        else if (tokens[i] == "max") spin.max = toLong(tokens[i + 1]);
    }
    return spin;
}

int64_t Engine::setSpinOption(const Spin& spin, std::string_view option, int32_t value) {
    int64_t v = value;
    if (spin.max < v) v = spin.max;
    if (v < spin.min) v = spin.min;
    if (v != spin.byDefault) send("setoption name ", option, " value ", v);
    return v;
}

void Engine::handshake(int32_t hash, int32_t threads, bool analyse, bool debug) {
    bool hasLog = false;
    std::optional<Spin> hashSpin, threadsSpin, multiPvSpin;
    // An option line that does not read is noted in the debug log and passed over: the
    // option counts as not announced, unless an earlier line announced it.
    const auto readSpin = [this](std::optional<Spin>& spin, std::string_view text) {
        try {
            spin = Spin::read(words(text));
        } catch (const ConversionError& e) {
            writeLog("# ", std::string("the option line above is passed over: ") + e.what());
        }
    };
    hashMB = 0;
    send("uci");
    WaitBound bound(patience.ready);
    for (;;) {
        const std::string received = receiveBefore(bound, "uciok", "uci");
        std::string_view line = received;
        if (consume(line, "id name")) name = std::string(strip(line));
        if (consume(line, "option name Log type check")) hasLog = true;
        if (consume(line, "option name Hash type spin")) readSpin(hashSpin, line);
        if (consume(line, "option name Threads type spin")) readSpin(threadsSpin, line);
        if (consume(line, "option name MultiPV type spin")) readSpin(multiPvSpin, line);
        if (consume(line, "option name UCI_AnalyseMode type check")) canAnalyse = true;
        if (consume(line, "option name Clear Hash type button")) canClearHash = true;
        if (line == "uciok") break;
    }
    waitReady();
    if (analyse && canAnalyse) send("setoption name UCI_AnalyseMode value true");
    // The size the engine holds, sent or not, is what it makes and clears its table at.
    if (hashSpin) hashMB = std::max<int64_t>(0, setSpinOption(*hashSpin, "Hash", hash));
    if (threadsSpin) setSpinOption(*threadsSpin, "Threads", threads);
    if (multiPvSpin) setSpinOption(*multiPvSpin, "MultiPV", 1);
    if (debug && hasLog) send("setoption name Log value true");
    if (debug) send("debug on");
    waitReady();
}

milliseconds Engine::readyBound() const {
    // An engine may announce any Hash it likes; a year is as good as no bound.
    constexpr double longest = 365.0 * 24 * 3600 * 1000;  // milliseconds
    const double extra = static_cast<double>(hashMB) / mbPerGB * static_cast<double>(patience.readyPerHashGB.count());
    return patience.ready + milliseconds(static_cast<int64_t>(std::min(extra, longest)));
}

void Engine::waitReady() {
    send("isready");
    WaitBound bound(readyBound());
    while (receiveBefore(bound, "readyok", "isready") != "readyok") {}
}

void Engine::newGame() {
    if (canClearHash) {
        send("setoption name Clear Hash");
        return;
    }
    send("ucinewgame");
    waitReady();
    board->set(Board::startFen);
}

void Engine::setPosition(std::string_view fen) {
    if (fen.empty()) {
        board->set(Board::startFen);
        send("position ", "startpos");
    } else {
        board->set(fen);
        send("position ", "fen ", fen);
    }
    waitReady();
}

void Engine::Lead::follow(const Info& line) {
    if (line.multiPv != 0 || line.pv.n == 0 || line.pv.move[0] == move) return;
    move = line.pv.move[0];
    since = line.time;
}

double Engine::Lead::lockTime(Move answer, double answeredAt) const {
    return answer != 0 && answer == move ? since : answeredAt;
}

void Engine::go(std::string_view limits, Chrono& chrono) {
    info.fill(Info{});
    lead = Lead{};
    chrono.start();
    send("go", limits);
}

Move Engine::awaitBestMove(Chrono& chrono, bool verbose, double moveTime) {
    if (verbose) writeTableHeader(stdout);
    // A move time beyond any run's length is no bound; "stop" goes when the move time
    // and the overrun have passed, and then the answer has its own bound.
    constexpr double longestMoveTime = 1e9;  // seconds
    const bool bounded = moveTime <= longestMoveTime;
    const auto moveBound = bounded ? std::chrono::duration_cast<WaitBound::Duration>(
                                         std::chrono::duration<double>(std::max(0.0, moveTime)))
                                   : WaitBound::Duration::zero();
    WaitBound bound(moveBound + patience.overrun);
    bool stopped = false;
    std::string_view rest;
    size_t at = 0;  // in rest, past its first word
    std::string received;
    for (;;) {
        // The bound holds for an engine that keeps writing "info" lines too.
        if (!bounded) {
            received = receive();
        } else if (auto line = receiveWithin(bound)) {
            received = std::move(*line);
        } else if (!stopped) {
            send("stop");
            stopped = true;
            bound = WaitBound(patience.afterStop);
            continue;
        } else {
            throw EngineTimeout("the engine '" + name + "' sent no \"bestmove\" within its move time and " +
                                secondsText(patience.overrun) + ", nor within " + secondsText(patience.afterStop) +
                                " of \"stop\"");
        }
        rest = received;
        if (consume(rest, "info ")) {
            Info line;
            for (const std::string& note : line.read(words(rest)))
                writeLog("# ", "a field of the info line above is passed over: " + note);
            // A line without its own time is as old as the search when it came.
            if (!line.carries(Info::timeField)) line.time = chrono.time();
            // Every scored line is the engine's newest word on its MultiPV line: engines
            // send several at one depth and one time when the move or the score changes.
            if (line.score != Info::noScore) {
                Info& record = info[static_cast<size_t>(line.multiPv)];
                record.update(line);
                // The row shows the record: what the line leaves out, as said before.
                if (verbose) writeTableRow(stdout, record, *board);
                lead.follow(line);
            }
        }
        at = 0;
        if (nextWord(rest, at) == "bestmove") break;
    }
    info[0].time = chrono.time();
    bestMoveWord = std::string(nextWord(rest, at));
    const Move mv = fromPanWord(bestMoveWord);
    info[0].lockTime = lead.lockTime(mv, info[0].time);
    if (verbose) writeBestMoveLine(stdout, mv, bestMoveWord, *board);
    return mv;
}

void Engine::closePipes() {
    if (input >= 0) close(input);
    if (output >= 0) close(output);
    input = output = -1;
}

void Engine::quit() {
    if (pid < 0) return;
    try {
        send("quit");
    } catch (const EngineError&) {
        // An engine that has already gone needs no "quit".
    }
    end(patience.afterQuit);
}

void Engine::stop() { end(closeGrace); }

void Engine::end(milliseconds grace) {
    closePipes();
    if (pid < 0) return;
    endChild(pid, grace);
    pid = -1;
}

}  // namespace kovalt
