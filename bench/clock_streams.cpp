// How an engine spends a game clock that is not a quiet local game's, for ondrel and a
// Debian peer side by side:
//   - a link that loses time on every move: the first moves of a game at BASE+0, the
//     engine playing white, each move charged its seconds from "go" to "bestmove" and
//     LOSS seconds more (what the interface shows at the next move); black's replies come
//     from a second process of the same engine at depth 1. Per move: the seconds from
//     "go" to "bestmove" (the think time), and the clock left at the end;
//   - two games in one process: "ucinewgame" before each search of the start position,
//     the clock alternating between a 180 s game and a 60 s game that fall by 3 s and
//     1.5 s a search. Per search: the think time at each clock.
//
//   clock_streams [--engine PATH]... [--moves N] [--base SECONDS] [--loss 0.1,0.3]
//                 [--searches N]
//   defaults: build/ondrel and /usr/games/stockfish, 20 moves of a 60 s game, losses 0.1 and 0.3 s,
//   10 searches of each game.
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
    int moves = 20;
    double base = 60;
    std::vector<double> losses{0.1, 0.3};
    int searches = 10;
};

// The move of a "bestmove" line ("" for none).
std::string moveOf(const std::string& answer) {
    const size_t at = answer.find(' ');
    if (at == std::string::npos) return "";
    const std::string move = answer.substr(at + 1, answer.find(' ', at + 1) - at - 1);
    return move == "0000" || move == "(none)" ? "" : move;
}

// Seconds from "go" to "bestmove"; the move through `move`.
double think(Engine& engine, const std::string& position, const std::string& go, std::string& move) {
    engine.send(position);
    const auto start = Clock::now();
    engine.send(go);
    const std::string answer = await(engine, "bestmove", [](const std::string&) {});
    const double s = seconds(Clock::now() - start);
    move = moveOf(answer);
    return s;
}

std::string milliseconds(double seconds) { return std::to_string(static_cast<long long>(seconds * 1000)); }

std::string list(const std::vector<double>& v) {
    std::string out;
    for (double x : v) {
        char text[16];
        std::snprintf(text, sizeof text, " %.2f", x);
        out += text;
    }
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void lossyLink(const Settings& s, const std::string& path, double loss) {
    auto white = launch(path);
    auto black = launch(path);
    timed(*white, "ucinewgame");
    timed(*black, "ucinewgame");
    double clock = s.base;
    std::string moves;
    std::vector<double> times;
    for (int i = 0; i < s.moves && clock > 0; ++i) {
        const std::string position = "position startpos" + (moves.empty() ? "" : " moves" + moves);
        const std::string t = milliseconds(clock), other = milliseconds(s.base);
        std::string move;
        const double spent = think(*white, position, "go wtime " + t + " btime " + other, move);
        times.push_back(spent);
        clock -= spent + loss;
        if (move.empty()) break;
        moves += " " + move;
        std::string reply;
        think(*black, "position startpos moves" + moves, "go depth 1", reply);
        if (reply.empty()) break;
        moves += " " + reply;
    }
    white->quit();
    black->quit();
    std::printf("%-20s %g+0, %.1f s lost a move: median %.2f s, min %.2f s, clock left %.1f s; each:%s\n",
                path.c_str(), s.base, loss, median(times), *std::min_element(times.begin(), times.end()), clock,
                list(times).c_str());
    std::fflush(stdout);
}

void twoGames(const Settings& s, const std::string& path) {
    auto engine = launch(path);
    std::vector<double> slow, fast;
    for (int i = 0; i < s.searches; ++i)
        for (const bool first : {true, false}) {
            const double t = first ? 180 - 3.0 * i : 60 - 1.5 * i;
            timed(*engine, "ucinewgame");
            std::string move;
            const std::string ms = milliseconds(t);
            (first ? slow : fast).push_back(think(*engine, "position startpos", "go wtime " + ms + " btime " + ms, move));
        }
    engine->quit();
    std::printf("%-20s two games in turn: 180 s game:%s\n", path.c_str(), list(slow).c_str());
    std::printf("%-20s                     60 s game: %s (min %.2f s)\n", path.c_str(), list(fast).c_str() + 1,
                *std::min_element(fast.begin(), fast.end()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        constexpr const char* usage =
            "clock_streams [--engine PATH]... [--moves N] [--base SECONDS] [--loss 0.1,0.3] [--searches N]\n";
        std::vector<double> losses;
        const auto take = [&](std::string_view word, std::string_view value) {
            if (word == "--engine") s.engines.emplace_back(value);
            else if (word == "--moves") s.moves = std::max(1, static_cast<int>(toInt(value)));
            else if (word == "--base") s.base = toDouble(value);
            else if (word == "--searches") s.searches = std::max(1, static_cast<int>(toInt(value)));
            else if (word == "--loss") {
                for (std::string_view rest = value; !rest.empty();) {
                    const size_t comma = rest.find(',');
                    losses.push_back(toDouble(rest.substr(0, comma)));
                    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
                }
            } else throw std::runtime_error("unknown option " + std::string(word));
        };
        if (const auto status = readOptions(argc, argv, usage, take)) return *status;
        if (!losses.empty()) s.losses = losses;
        if (s.engines.empty()) s.engines = defaultEngines;
        std::printf("seconds from \"go\" to \"bestmove\"\n");
        for (const double loss : s.losses)
            for (const std::string& path : s.engines) lossyLink(s, path, loss);
        for (const std::string& path : s.engines) twoGames(s, path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "clock_streams: %s\n", e.what());
        return 1;
    }
    return 0;
}
