#pragma once
// What the speed programs that drive an engine through its pipes share: the waits with
// a deadline, the timed commands, the lists of the command line and the engine's
// resident memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/engine.hpp"
#include "util/convert.hpp"

namespace kovalt::bench {

using Clock = std::chrono::steady_clock;

// The engines measured when none is named: ours, and Debian's stockfish by its full
// path, since /usr/games is not on root's PATH.
inline const std::vector<std::string> defaultEngines{"build/ondrel", "/usr/games/stockfish"};

// Every read has this deadline, so a hung engine ends the run with a message.
constexpr auto readDeadline = std::chrono::minutes(10);

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// "1,8,64" as numbers.
inline std::vector<int> readList(std::string_view text) {
    std::vector<int> out;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        out.push_back(static_cast<int>(toInt(text.substr(0, comma))));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return out;
}

// Waits for a line that starts with `prefix` and gives it; `seen` receives every line
// before it.
template <class Seen>
std::string await(Engine& engine, std::string_view prefix, Seen&& seen) {
    const auto deadline = Clock::now() + readDeadline;
    for (;;) {
        const auto line = engine.receiveUntil(deadline);
        if (!line) throw EngineError("no '" + std::string(prefix) + "' within the deadline");
        if (line->rfind(prefix, 0) == 0) return *line;
        seen(*line);
    }
}

// Waits for a line that starts with `prefix`; the time it came.
inline Clock::time_point await(Engine& engine, std::string_view prefix) {
    await(engine, prefix, [](const std::string&) {});
    return Clock::now();
}

// Sends the line, then "isready"; the seconds until "readyok".
inline double timed(Engine& engine, const std::string& line) {
    const auto start = Clock::now();
    engine.send(line);
    engine.send("isready");
    return seconds(await(engine, "readyok") - start);
}

// Resident memory of the process in MB, from /proc/PID/status.
inline double residentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

// Reads the command line as "--name value" pairs, handing each to `take` (which throws
// on a name it does not know). "--help", "-h" or a name without its value prints the
// usage; then the exit status is returned, otherwise nothing.
template <class Take>
std::optional<int> readOptions(int argc, char** argv, const char* usage, Take&& take) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h" || i + 1 >= argc) {
            std::printf("%s", usage);
            return word == "--help" || word == "-h" ? 0 : 2;
        }
        take(word, std::string_view(argv[++i]));
    }
    return std::nullopt;
}

// The engine started and through "uci" and a first "isready".
inline std::unique_ptr<Engine> launch(const std::string& path) {
    auto engine = std::make_unique<Engine>(path);
    engine->start();
    engine->send("uci");
    await(*engine, "uciok");
    timed(*engine, "position startpos");
    return engine;
}

}  // namespace kovalt::bench
