#include "client/engine.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board.hpp"
#include "runner/table.hpp"
#include "runner/text.hpp"
#include "util/convert.hpp"

extern char** environ;

namespace kovalt {

namespace {

int32_t clampTo32(int64_t v) {
    // The most negative value means "no score"; a mate code never becomes it.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

void sleepFor(long milliseconds) {
    timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

// Waits up to the given time for the child to end; true once it is reaped.
bool reap(pid_t pid, long milliseconds) {
    for (long waited = 0;; waited += 5) {
        pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return true;
        if (waited >= milliseconds) return false;
        sleepFor(5);
    }
}

}  // namespace

int32_t Engine::mateCode(int64_t n) {
    if (n > 0) return clampTo32(30001 - 2 * n);
    return clampTo32(-30000 - 2 * n);
}

std::optional<int32_t> Engine::mateDistance(int32_t score) {
    if (score >= 29001) return (30001 - score) / 2;
    if (score <= -29001 && score != Info::noScore) return -((score + 30000) / 2);
    return std::nullopt;
}

void Engine::Info::read(const std::vector<std::string_view>& tokens) {
    const Move first = pv.n > 0 ? pv.move[0] : 0;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const std::string_view key = tokens[i], value = tokens[i + 1];
        if (key == "cp") {
            score = toInt(value);
        } else if (key == "mate") {
            const int64_t n = toInt(value);
            if (n != 0) score = mateCode(n);
        } else if (key == "time") {
            time = toInt(value) * 0.001;
        } else if (key == "depth") {
            depth = std::clamp(toInt(value), 0, 8192);
        } else if (key == "nodes") {
            nodes = toUlong(value);
        } else if (key == "multipv") {
            multiPv = static_cast<int32_t>(std::clamp<int64_t>(int64_t{toInt(value)} - 1, 0, 255));
        } else if (key == "pv") {
            pv.n = 0;
            for (size_t j = i + 1; j < tokens.size() && pv.n < 128; ++j) pv.move[pv.n++] = fromPan(tokens[j]);
            if ((pv.n > 0 ? pv.move[0] : 0) != first) lockTime = time;
        } else if (key == "string") {
            // Free text runs to the end of the line; its words are not keys.
            break;
        }
    }
}

Engine::Engine(std::string path) : command{path}, board(std::make_unique<Board>()), name(std::move(path)) {}

Engine::~Engine() {
    stop();
    if (log) std::fclose(log);
}

void Engine::openLog(const std::string& path) {
    if (log) std::fclose(log);
    log = std::fopen(path.c_str(), "we");
}

void Engine::writeLog(std::string_view direction, std::string_view line) {
    if (!log || std::ferror(log)) return;
    std::fwrite(name.data(), 1, name.size(), log);
    std::fwrite(direction.data(), 1, direction.size(), log);
    std::fwrite(line.data(), 1, line.size(), log);
    std::fputc('\n', log);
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
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw EngineError(std::string("cannot create a pipe: ") + std::strerror(errno));
    if (pipe2(out, O_CLOEXEC) != 0) {
        const int e = errno;
        close(in[0]);
        close(in[1]);
        throw EngineError(std::string("cannot create a pipe: ") + std::strerror(e));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The engine gets ordinary signal handling whatever the runner has set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, pipeSignal;
    sigemptyset(&none);
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    if (error != 0) {
        close(in[1]);
        close(out[0]);
        throw EngineError("cannot start the engine '" + command[0] + "': " + std::strerror(error));
    }
    pid = child;
    input = in[1];
    output = out[0];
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

void Engine::setSpinOption(const std::vector<std::string_view>& tokens, std::string_view option, int32_t value) {
    int32_t byDefault = 0, min = 0, max = 0;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == "default") byDefault = toInt(tokens[i + 1]);
        else if (tokens[i] == "min") min = toInt(tokens[i + 1]);
        else if (tokens[i] == "max") max = toInt(tokens[i + 1]);
    }
    int32_t v = value;
    if (max < v) v = max;
    if (v < min) v = min;
    if (v != byDefault) send("setoption name ", option, " value ", v);
}

void Engine::handshake(int32_t hash, int32_t threads, bool analyse, bool debug) {
    bool hasLog = false;
    std::optional<std::string> hashSpin, threadsSpin, multiPvSpin;
    send("uci");
    for (;;) {
        const std::string received = receive();
        std::string_view line = received;
        if (consume(line, "id name")) name = std::string(strip(line));
        if (consume(line, "option name Log type check")) hasLog = true;
        if (consume(line, "option name Hash type spin")) hashSpin = std::string(line);
        if (consume(line, "option name Threads type spin")) threadsSpin = std::string(line);
        if (consume(line, "option name MultiPV type spin")) multiPvSpin = std::string(line);
        if (consume(line, "option name UCI_AnalyseMode type check")) canAnalyse = true;
        if (consume(line, "option name Clear Hash type button")) canClearHash = true;
        if (line == "uciok") break;
    }
    waitReady();
    if (analyse && canAnalyse) send("setoption name UCI_AnalyseMode value true");
    if (hashSpin) setSpinOption(words(*hashSpin), "Hash", hash);
    if (threadsSpin) setSpinOption(words(*threadsSpin), "Threads", threads);
    if (multiPvSpin) setSpinOption(words(*multiPvSpin), "MultiPV", 1);
    if (debug && hasLog) send("setoption name Log value true");
    if (debug) send("debug");
    waitReady();
}

void Engine::waitReady() {
    send("isready");
    while (receive() != "readyok") {}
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

void Engine::go(std::string_view limits, Chrono& chrono) {
    info.fill(Info{});
    chrono.start();
    send("go", limits);
}

Move Engine::awaitBestMove(Chrono& chrono, bool verbose) {
    if (verbose) writeTableHeader(stdout);
    std::string_view rest;
    std::string received;
    for (;;) {
        received = receive();
        rest = received;
        if (consume(rest, "info ")) {
            Info r;
            r.read(words(rest));
            Info& kept = info[static_cast<size_t>(r.multiPv)];
            if ((r.time > kept.time || r.depth > kept.depth) && r.score != Info::noScore) {
                if (verbose) writeTableRow(stdout, r, *board);
                kept = r;
            }
        }
        if (rest.starts_with("bestmove ")) break;
    }
    info[0].time = chrono.time();
    rest.remove_prefix(9);
    const Move mv = fromPan(strip(rest));
    if (mv != (info[0].pv.n > 0 ? info[0].pv.move[0] : 0)) info[0].lockTime = info[0].time;
    if (verbose) writeBestMoveLine(stdout, mv, *board);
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
    closePipes();
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    pid = -1;
}

void Engine::stop() {
    closePipes();
    if (pid < 0) return;
    if (!reap(pid, 200)) {
        kill(pid, SIGTERM);
        if (!reap(pid, 500)) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
    }
    pid = -1;
}

}  // namespace kovalt
