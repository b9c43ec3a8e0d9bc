// The speed of the first searches of a game at a small and a large table, for ondrel
// and a Debian peer side by side, measured through the pipes as an interface sees it:
//   - for each Hash size, "ucinewgame" and "isready" before each search, then
//     "go movetime" from a middlegame of the bench suite: the nodes per second of the
//     search's last report, each search and the median;
//   - the seconds from "ucinewgame" to "readyok" at each of a second list of sizes.
// The ratio of the medians (large table / small table) is the figure to watch: a table
// that must be paid for inside the searches shows as a ratio well below 1.
//
//   first_searches [--engine PATH]... [--hash 64,2048] [--searches N] [--movetime MS]
//                  [--ready 1024,4096] [--threads N]
//   defaults: build/ondrel and /usr/games/stockfish, the lists above, 6 searches of 200 ms, 1 thread.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine_io.hpp"
#include "search/positions.hpp"

using namespace kovalt;
using namespace kovalt::bench;

namespace {

struct Settings {
    std::vector<std::string> engines;
    std::vector<int> hash{64, 2048};
    std::vector<int> ready{1024, 4096};
    int searches = 6;
    int movetime = 200;
    int threads = 1;
};

// Positions of the bench suite with many men on the board, one per search.
constexpr int middlegames[] = {2, 4, 8, 10, 11, 16, 17, 19};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The nodes per second of the last analysis line that gives them.
double npsOf(const std::string& info, double last) {
    const size_t at = info.find(" nps ");
    if (info.rfind("info ", 0) != 0 || at == std::string::npos) return last;
    return std::strtod(info.c_str() + at + 5, nullptr);
}

// The engine started with the threads of the settings and a table of `mb` megabytes.
std::unique_ptr<Engine> launchWith(const Settings& s, const std::string& path, int mb) {
    auto engine = launch(path);
    timed(*engine, "setoption name Threads value " + std::to_string(s.threads));
    timed(*engine, "setoption name Hash value " + std::to_string(mb));
    return engine;
}

std::vector<double> firstSearches(const Settings& s, const std::string& path, int mb) {
    auto engine = launchWith(s, path, mb);
    std::vector<double> nps;
    for (int i = 0; i < s.searches; ++i) {
        timed(*engine, "ucinewgame");
        const int n = middlegames[i % std::size(middlegames)];
        engine->send("position fen ", benchPositions[n], " 0 1");
        engine->send("go movetime ", s.movetime);
        double last = 0;
        await(*engine, "bestmove", [&](const std::string& line) { last = npsOf(line, last); });
        nps.push_back(last);
    }
    engine->quit();
    return nps;
}

double newGameSeconds(const Settings& s, const std::string& path, int mb) {
    auto engine = launchWith(s, path, mb);
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) t.push_back(timed(*engine, "ucinewgame"));
    engine->quit();
    return median(t);
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        constexpr const char* usage =
            "first_searches [--engine PATH]... [--hash 64,2048] [--searches N] [--movetime MS]\n"
            "               [--ready 1024,4096] [--threads N]\n";
        const auto take = [&](std::string_view word, std::string_view value) {
            if (word == "--engine") s.engines.emplace_back(value);
            else if (word == "--hash") s.hash = readList(value);
            else if (word == "--ready") s.ready = readList(value);
            else if (word == "--searches") s.searches = std::max(1, static_cast<int>(toInt(value)));
            else if (word == "--movetime") s.movetime = static_cast<int>(toInt(value));
            else if (word == "--threads") s.threads = std::max(1, static_cast<int>(toInt(value)));
            else throw std::runtime_error("unknown option " + std::string(word));
        };
        if (const auto status = readOptions(argc, argv, usage, take)) return *status;
        if (s.engines.empty()) s.engines = defaultEngines;
        if (s.hash.empty()) throw std::runtime_error("empty --hash list");
        std::printf("first searches after ucinewgame: go movetime %d, %d searches, Threads %d\n", s.movetime,
                    s.searches, s.threads);
        for (const std::string& path : s.engines) {
            std::vector<double> medians;
            for (const int mb : s.hash) {
                const std::vector<double> nps = firstSearches(s, path, mb);
                std::printf("%-20s Hash %5d  nps:", path.c_str(), mb);
                for (const double v : nps) std::printf(" %.0f", v);
                medians.push_back(median(nps));
                std::printf("  median %.0f\n", medians.back());
                std::fflush(stdout);
            }
            std::printf("%-20s ratio Hash %d / Hash %d: %.3f\n", path.c_str(), s.hash.back(), s.hash.front(),
                        medians.front() > 0 ? medians.back() / medians.front() : 0.0);
            for (const int mb : s.ready)
                std::printf("%-20s Hash %5d  ucinewgame to readyok: %.3f s\n", path.c_str(), mb,
                            newGameSeconds(s, path, mb));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "first_searches: %s\n", e.what());
        return 1;
    }
    return 0;
}
