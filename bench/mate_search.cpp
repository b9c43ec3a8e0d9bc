// "go mate N" on a suite of mate problems, for ondrel and a Debian peer side by side in
// one run: for each problem, each engine in turn (the first engine alternating from one
// problem to the next, so that both see the same load of the machine), the same
// Threads, MultiPV and Hash (one thread and one line by default), "ucinewgame", the position, then "go mate N"; "stop" at the cap.
//
// A problem counts as solved ("mate") when the engine has reported "score mate k" with
// 1 <= k <= N (a bound is taken only as "lowerbound": mate in k or fewer), and its
// "bestmove" is the first move of such a line and a legal move. The other problems are
// either answered without a mate before the cap ("gave up") or still searched at the
// cap ("at cap"). "pv mates" counts the solved problems whose reported line, played out,
// ends in checkmate, and "keys" those answered with one of the line's "bm" moves (every
// solved problem when the line has none), "shorter" those whose mate is shorter than the
// line's "dm" says (a fault of the suite, or of the engine); the times are from "go" to the first report
// of the mate answered, the median and the mean over the solved problems.
//
//   mate_search [--suite suites/mates.epd] [--engine PATH]... [--cap SECONDS]
//               [--hash MB] [--threads N] [--multipv N] [--first N] [--verbose 1]
//   defaults: build/ondrel and /usr/games/stockfish, a 5 s cap, Hash 64, one thread,
//   one line, every problem.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "engine_io.hpp"
#include "util/score.hpp"
#include "util/util.hpp"
#include "util/words.hpp"

using namespace kovalt;
using namespace kovalt::bench;

namespace {

struct Problem {
    std::string fen;  // six words
    std::string id;
    int moves = 0;    // the "dm" of the line
    std::vector<Move> keys;  // the "bm" moves: the first moves of mates in "dm"
};

struct Settings {
    std::string suite = "suites/mates.epd";
    std::vector<std::string> engines;
    double cap = 5.0;
    int hash = 64;
    int threads = 1;
    int multiPV = 1;
    size_t first = 0;  // 0: every problem
    bool verbose = false;
};

enum class Outcome { mate, gaveUp, atCap };

struct Solved {
    Outcome outcome = Outcome::atCap;
    double seconds = 0;  // to the first report of the answered mate
    bool pvMates = false;
    bool key = false;    // the answer is one of the suite's keys
    Move answer = 0;
    int reported = 0;    // the k of the answered mate line
};

// The value of an EPD operation: the text after "name " up to its ';', quotes dropped.
std::optional<std::string> operation(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + " ");
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + name.size() + 2;
    std::string value = line.substr(start, line.find(';', start) - start);
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    return value;
}

std::vector<Problem> readSuite(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<Problem> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string_view> w = words(line);
        if (w.size() < 4) continue;
        const auto dm = operation(line, "dm");
        if (!dm) continue;
        Problem p;
        p.fen = std::string(w[0]) + " " + std::string(w[1]) + " " + std::string(w[2]) + " " + std::string(w[3]) + " 0 1";
        p.moves = static_cast<int>(toInt(*dm));
        p.id = operation(line, "id").value_or(std::to_string(out.size() + 1));
        Board b;
        b.set(p.fen);
        const std::string bm = operation(line, "bm").value_or("");
        for (const std::string_view san : words(bm))
            if (const Move m = fromSan(san, b); m != 0) p.keys.push_back(m);
        out.push_back(p);
    }
    return out;
}

// Whether the line, played from the position, is legal throughout and ends in
// checkmate after 2k - 1 moves.
bool lineMates(const std::string& fen, const std::vector<Move>& line, int k) {
    if (static_cast<int>(line.size()) != 2 * k - 1) return false;
    Board b;
    b.set(fen);
    for (const Move m : line) {
        if (m == 0 || !b.isLegal(m)) return false;
        b.update(m);
    }
    return b.inCheck() && b.isGameOver() != results::game;
}

struct Report {
    int mate = 0;  // k of "score mate k", 0 for none
    bool upperbound = false;
    std::vector<Move> pv;
};

Report readInfo(const std::string& line) {
    Report r;
    const std::vector<std::string_view> w = words(line);
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "score" && i + 2 < w.size() && w[i + 1] == "mate") {
            r.mate = static_cast<int>(toInt(w[i + 2]));
        } else if (w[i] == upperBoundWord) {
            r.upperbound = true;
        } else if (w[i] == "pv") {
            for (size_t j = i + 1; j < w.size(); ++j) r.pv.push_back(fromPan(w[j]));
            break;
        }
    }
    return r;
}

Solved solve(Engine& engine, const Problem& p, double cap) {
    engine.send("ucinewgame");
    engine.send("position fen ", p.fen);
    timed(engine, "isready");
    // Mate lines reported so far: their first move and when the first came.
    struct Seen {
        double seconds;
        int mate;
        std::vector<Move> pv;
    };
    std::map<Move, Seen> mates;
    const auto start = Clock::now();
    const auto capAt = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cap));
    engine.send("go mate ", p.moves);
    bool stopped = false;
    std::string answer;
    for (;;) {
        std::optional<std::string> line = engine.receiveUntil(stopped ? Clock::now() + readDeadline : capAt);
        if (!line) {
            if (stopped) throw std::runtime_error("no bestmove after stop");
            engine.send("stop");
            stopped = true;
            continue;
        }
        if (line->rfind("bestmove", 0) == 0) {
            answer = *line;
            break;
        }
        if (line->rfind("info", 0) != 0) continue;
        const Report r = readInfo(*line);
        if (r.mate >= 1 && r.mate <= p.moves && !r.upperbound && !r.pv.empty()) {
            auto& seen = mates[r.pv[0]];
            if (seen.pv.empty()) seen.seconds = seconds(Clock::now() - start);
            seen.mate = r.mate;
            seen.pv = r.pv;
        }
    }
    const std::vector<std::string_view> w = words(answer);
    const Move best = w.size() >= 2 ? fromPan(w[1]) : Move(0);
    Board b;
    b.set(p.fen);
    Solved result;
    result.answer = best;
    const auto found = mates.find(best);
    if (best != 0 && b.isLegal(best) && found != mates.end()) {
        result.outcome = Outcome::mate;
        result.seconds = found->second.seconds;
        result.reported = found->second.mate;
        result.pvMates = lineMates(p.fen, found->second.pv, found->second.mate);
        result.key = p.keys.empty() || std::find(p.keys.begin(), p.keys.end(), best) != p.keys.end();
    } else {
        result.outcome = stopped ? Outcome::atCap : Outcome::gaveUp;
    }
    return result;
}

struct Tally {
    int mate = 0, gaveUp = 0, atCap = 0, pvMates = 0, keys = 0, shorter = 0;
    std::vector<double> times;
    std::map<int, int> mateByN, countByN;
};

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        constexpr const char* usage =
            "mate_search [--suite suites/mates.epd] [--engine PATH]... [--cap SECONDS] [--hash MB] [--threads N]"
            " [--multipv N] [--first N] [--verbose 1]\n";
        const auto take = [&](std::string_view word, std::string_view value) {
            if (word == "--suite") s.suite = std::string(value);
            else if (word == "--engine") s.engines.emplace_back(value);
            else if (word == "--cap") s.cap = toDouble(value);
            else if (word == "--hash") s.hash = static_cast<int>(toInt(value));
            else if (word == "--threads") s.threads = static_cast<int>(toInt(value));
            else if (word == "--multipv") s.multiPV = static_cast<int>(toInt(value));
            else if (word == "--first") s.first = static_cast<size_t>(toInt(value));
            else if (word == "--verbose") s.verbose = toInt(value) != 0;
            else throw std::runtime_error("unknown option " + std::string(word));
        };
        if (const auto status = readOptions(argc, argv, usage, take)) return *status;
        if (s.engines.empty()) s.engines = defaultEngines;
        std::vector<Problem> problems = readSuite(s.suite);
        if (s.first > 0 && s.first < problems.size()) problems.resize(s.first);

        std::vector<std::unique_ptr<Engine>> engines;
        for (const std::string& path : s.engines) {
            engines.push_back(launch(path));
            timed(*engines.back(), "setoption name Threads value " + std::to_string(s.threads));
            timed(*engines.back(), "setoption name MultiPV value " + std::to_string(s.multiPV));
            timed(*engines.back(), "setoption name Hash value " + std::to_string(s.hash));
        }
        std::vector<Tally> tally(engines.size());
        std::printf("%zu problems from %s, \"go mate N\", cap %.2f s, Threads %d, MultiPV %d and Hash %d MB each\n",
                    problems.size(), s.suite.c_str(), s.cap, s.threads, s.multiPV, s.hash);
        for (size_t i = 0; i < problems.size(); ++i) {
            const Problem& p = problems[i];
            if (s.verbose) std::printf("%-20s dm %d", p.id.c_str(), p.moves);
            std::vector<Solved> results(engines.size());
            for (size_t k = 0; k < engines.size(); ++k) {
                const size_t e = (i + k) % engines.size();
                results[e] = solve(*engines[e], p, s.cap);
            }
            for (size_t e = 0; e < engines.size(); ++e) {
                const Solved& r = results[e];
                Tally& t = tally[e];
                ++t.countByN[p.moves];
                switch (r.outcome) {
                case Outcome::mate:
                    ++t.mate;
                    ++t.mateByN[p.moves];
                    t.times.push_back(r.seconds);
                    t.pvMates += r.pvMates;
                    t.keys += r.key;
                    t.shorter += r.reported < p.moves;
                    break;
                case Outcome::gaveUp: ++t.gaveUp; break;
                case Outcome::atCap: ++t.atCap; break;
                }
                if (s.verbose) {
                    const char* what = r.outcome == Outcome::mate ? "mate" : r.outcome == Outcome::gaveUp ? "gave up" : "at cap";
                    std::printf(" | %s", what);
                    if (r.outcome == Outcome::mate)
                        std::printf(" %d in %.2f s%s%s", r.reported, r.seconds, r.pvMates ? "" : " (pv?)",
                                    r.key ? "" : (" (no key: " + toPan(r.answer) + ")").c_str());
                }
            }
            if (s.verbose) std::printf("\n");
            std::fflush(stdout);
        }

        std::printf("\n| engine | mate | gave up | at cap | pv mates | keys | shorter | median s | mean s |");
        std::map<int, int> ns;
        for (const Problem& p : problems) ++ns[p.moves];
        for (const auto& [n, count] : ns) std::printf(" dm %d (%d) |", n, count);
        std::printf("\n|---|---|---|---|---|---|---|---|---|");
        for (size_t k = 0; k < ns.size(); ++k) std::printf("---|");
        std::printf("\n");
        for (size_t e = 0; e < engines.size(); ++e) {
            Tally& t = tally[e];
            std::sort(t.times.begin(), t.times.end());
            double sum = 0;
            for (const double x : t.times) sum += x;
            const double median = t.times.empty() ? 0 : t.times[t.times.size() / 2];
            const double mean = t.times.empty() ? 0 : sum / static_cast<double>(t.times.size());
            std::printf("| %s | %d | %d | %d | %d | %d | %d | %.2f | %.2f |", s.engines[e].c_str(), t.mate, t.gaveUp,
                        t.atCap, t.pvMates, t.keys, t.shorter, median, mean);
            for (const auto& [n, count] : ns) std::printf(" %d |", t.mateByN[n]);
            std::printf("\n");
        }
        if (engines.size() >= 2 && tally[1].mate > 0)
            std::printf("\nratio of mates found, %s / %s: %.3f\n", s.engines[0].c_str(), s.engines[1].c_str(),
                        double(tally[0].mate) / tally[1].mate);
        for (auto& engine : engines) engine->quit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mate_search: %s\n", e.what());
        return 1;
    }
    return 0;
}
