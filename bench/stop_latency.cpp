// How promptly an engine answers and ends in a position whose first iteration is dear
// (eight queens a side by default), for ondrel and a Debian peer side by side, through
// the pipes as an interface sees it. Milliseconds, for each MultiPV and thread count:
//   - "go wtime 5 btime 5" and "go movetime 1": from "go" to "bestmove";
//   - "stop" sent 0.1 s (--delay) into "go infinite": from "stop" to "bestmove";
//   - "quit" sent 0.1 s (--delay) into "go wtime 0 btime 0": from "quit" to the end of
//     the engine's output (the process ending).
// Each figure is taken from an engine started afresh (set up, positioned, "isready"),
// so that no table of an earlier search helps. The answer is checked to be a legal
// move of the position.
//
//   stop_latency [--engine PATH]... [--setups 1:1,256:1,256:64] [--repeat N] [--fen FEN]
//                [--delay MS]
//   defaults: build/ondrel and /usr/games/stockfish, MultiPV:Threads 1:1, 256:1, 256:64, 5 runs;
//   the figures are min / median / max.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "engine_io.hpp"

using namespace kovalt;
using namespace kovalt::bench;

namespace {

constexpr const char* crowded = "k7/8/2qqqq2/2QQQQ2/2qqqq2/2QQQQ2/8/K7 w - - 0 1";

struct Setup {
    int multiPV = 1;
    int threads = 1;
};

struct Settings {
    std::vector<std::string> engines;
    std::vector<Setup> setups{{1, 1}, {256, 1}, {256, 64}};
    int repeat = 5;
    std::string fen = crowded;
    std::chrono::milliseconds delay{100};  // of "stop" and "quit" after the "go"
};

enum class Case { wtime, movetime, stop, quit };
constexpr Case cases[] = {Case::wtime, Case::movetime, Case::stop, Case::quit};
constexpr const char* caseNames[] = {"go wtime 5", "go movetime 1", "stop into infinite", "quit into wtime 0"};

std::vector<Setup> readSetups(std::string_view text) {
    std::vector<Setup> out;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const size_t colon = item.find(':');
        if (colon == std::string_view::npos) throw std::runtime_error("a setup reads MultiPV:Threads");
        out.push_back({static_cast<int>(toInt(item.substr(0, colon))), static_cast<int>(toInt(item.substr(colon + 1)))});
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return out;
}

// The move of a "bestmove" line, checked to be legal in the position.
void checkAnswer(const std::string& line, const std::string& fen, const std::string& path) {
    const size_t at = line.find(' ');
    const std::string word = at == std::string::npos ? "" : line.substr(at + 1, line.find(' ', at + 1) - at - 1);
    Board board;
    board.set(fen);
    const Move m = fromPan(word);
    if (m == 0 || !board.isLegal(m)) throw std::runtime_error(path + " answered '" + line + "'");
}

double measure(const std::string& path, const Setup& setup, Case c, const std::string& fen,
               std::chrono::milliseconds delay) {
    auto engine = launch(path);
    timed(*engine, "setoption name MultiPV value " + std::to_string(setup.multiPV));
    timed(*engine, "setoption name Threads value " + std::to_string(setup.threads));
    timed(*engine, "position fen " + fen);
    Clock::time_point start;
    switch (c) {
    case Case::wtime:
    case Case::movetime:
        start = Clock::now();
        engine->send(c == Case::wtime ? "go wtime 5 btime 5" : "go movetime 1");
        break;
    case Case::stop:
        engine->send("go infinite");
        std::this_thread::sleep_for(delay);
        start = Clock::now();
        engine->send("stop");
        break;
    case Case::quit: {
        engine->send("go wtime 0 btime 0");
        std::this_thread::sleep_for(delay);
        start = Clock::now();
        engine->send("quit");
        const auto deadline = Clock::now() + readDeadline;
        try {
            for (;;)
                if (!engine->receiveUntil(deadline)) throw std::runtime_error(path + " did not end after quit");
        } catch (const EngineError&) {
            // Its output ended: the process has gone.
        }
        const double ms = 1000 * seconds(Clock::now() - start);
        engine->stop();
        return ms;
    }
    }
    const std::string answer = await(*engine, "bestmove", [](const std::string&) {});
    const double ms = 1000 * seconds(Clock::now() - start);
    checkAnswer(answer, fen, path);
    engine->quit();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        constexpr const char* usage =
            "stop_latency [--engine PATH]... [--setups 1:1,256:1,256:64] [--repeat N] [--fen FEN] [--delay MS]\n";
        const auto take = [&](std::string_view word, std::string_view value) {
            if (word == "--engine") s.engines.emplace_back(value);
            else if (word == "--setups") s.setups = readSetups(value);
            else if (word == "--repeat") s.repeat = std::max(1, static_cast<int>(toInt(value)));
            else if (word == "--fen") s.fen = std::string(value);
            else if (word == "--delay") s.delay = std::chrono::milliseconds(std::max(0L, static_cast<long>(toInt(value))));
            else throw std::runtime_error("unknown option " + std::string(word));
        };
        if (const auto status = readOptions(argc, argv, usage, take)) return *status;
        if (s.engines.empty()) s.engines = defaultEngines;
        std::printf("%s\nmilliseconds, %d runs each, stop and quit %lld ms in: min / median / max\n", s.fen.c_str(),
                    s.repeat, static_cast<long long>(s.delay.count()));
        for (const Setup& setup : s.setups)
            for (const std::string& path : s.engines) {
                std::printf("MultiPV %3d, Threads %2d, %-20s", setup.multiPV, setup.threads, path.c_str());
                for (const Case c : cases) {
                    std::vector<double> ms;
                    for (int i = 0; i < s.repeat; ++i) ms.push_back(measure(path, setup, c, s.fen, s.delay));
                    std::sort(ms.begin(), ms.end());
                    std::printf(" | %s %.0f / %.0f / %.0f", caseNames[static_cast<int>(c)], ms.front(),
                                ms[ms.size() / 2], ms.back());
                    std::fflush(stdout);
                }
                std::printf("\n");
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stop_latency: %s\n", e.what());
        return 1;
    }
    return 0;
}
