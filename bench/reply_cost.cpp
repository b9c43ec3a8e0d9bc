// What an answer costs on the interface's clock: the seconds from sending "go" to
// reading "bestmove", for a few short searches, for ondrel and a Debian peer side by
// side. A short clock is lost on these costs, not on the searches' budgets.
//
//   reply_cost [--engine PATH]... [--go "go movetime 1"]... [--repeat N]
//   defaults: build/ondrel and /usr/games/stockfish; go depth 1, go movetime 1, go movetime 10,
//   go wtime 100 btime 100, go wtime 5 btime 5; 200 answers each.
//
// Each answer follows a "position" a ply further into a game the engine plays against
// itself, as in a match; "ucinewgame" and "isready" every 40 plies.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_io.hpp"

using namespace kovalt;
using namespace kovalt::bench;

namespace {

struct Settings {
    std::vector<std::string> engines;
    std::vector<std::string> gos;
    int repeat = 200;
};

constexpr int newGameEvery = 40;

struct Figures {
    double min = 0, median = 0, p90 = 0, max = 0;
};

Figures replies(const std::string& path, const std::string& go, int repeat) {
    auto engine = launch(path);
    std::vector<double> ms;
    std::string moves;
    for (int i = 0; i < repeat; ++i) {
        if (i % newGameEvery == 0) {
            timed(*engine, "ucinewgame");
            moves.clear();
        }
        engine->send("position startpos", moves.empty() ? "" : " moves", moves);
        const auto start = Clock::now();
        engine->send(go);
        const std::string answer = await(*engine, "bestmove", [](const std::string&) {});
        ms.push_back(1000 * seconds(Clock::now() - start));
        const size_t at = answer.find(' ');
        const std::string move = at == std::string::npos ? "" : answer.substr(at + 1, answer.find(' ', at + 1) - at - 1);
        if (move.empty() || move == "0000" || move == "(none)") moves.clear();  // the game ended: again
        else moves += " " + move;
    }
    engine->quit();
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        constexpr const char* usage =
            "reply_cost [--engine PATH]... [--go \"go movetime 1\"]... [--repeat N]\n";
        const auto take = [&](std::string_view word, std::string_view value) {
            if (word == "--engine") s.engines.emplace_back(value);
            else if (word == "--go") s.gos.emplace_back(value);
            else if (word == "--repeat") s.repeat = std::max(1, static_cast<int>(toInt(value)));
            else throw std::runtime_error("unknown option " + std::string(word));
        };
        if (const auto status = readOptions(argc, argv, usage, take)) return *status;
        if (s.engines.empty()) s.engines = defaultEngines;
        if (s.gos.empty())
            s.gos = {"go depth 1", "go movetime 1", "go movetime 10", "go wtime 100 btime 100", "go wtime 5 btime 5"};
        std::printf("milliseconds from \"go\" to \"bestmove\", %d answers each: min / median / 90 %% / max\n",
                    s.repeat);
        for (const std::string& go : s.gos)
            for (const std::string& path : s.engines) {
                const Figures f = replies(path, go, s.repeat);
                std::printf("%-24s %-20s %7.2f %7.2f %7.2f %7.2f\n", go.c_str(), path.c_str(), f.min, f.median, f.p90,
                            f.max);
                std::fflush(stdout);
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reply_cost: %s\n", e.what());
        return 1;
    }
    return 0;
}
