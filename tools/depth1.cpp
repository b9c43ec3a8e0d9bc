// depth1: runs "go depth 1" through a real UCI engine on every position of the
// project's suites (and of any EPD files named on the command line), each with a
// cleared table, and prints the slowest positions with their times and node counts.
// A depth-1 search should end at once everywhere; a position where it does not shows
// a search whose work is not bounded.
//
//   depth1 [--engine PATH] [--suites DIR] [--top N] [--timeout SECONDS] [--hash MB]
//          [FILE.epd ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "client/engine.hpp"
#include "util/util.hpp"

using namespace kovalt;

namespace {

constexpr double stopGraceSeconds = 5;  // after a "stop", the wait for the answer

Chrono::Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Chrono::Clock::duration>(std::chrono::duration<double>(s));
}

struct Settings {
    std::string engine = "build/ondrel";
    std::string suites = KOVALT_SOURCE_DIR "/suites";
    int top = 10;
    double timeout = 30;  // seconds a position may take before it is stopped
    int hash = 16;
    std::vector<std::string> files;
};

struct Position {
    std::string file;
    int line = 0;
    std::string fen;
};

struct Timing {
    const Position* position = nullptr;
    double seconds = 0;
    uint64_t nodes = 0;
    bool timedOut = false;  // no answer before the time-out: stopped, or the engine restarted
    bool failed = false;    // the engine ended or stopped answering
    bool refused = false;   // no position the engine can play: not searched
};

void usage() {
    std::puts(
        "depth1 [--engine PATH] [--suites DIR] [--top N] [--timeout SECONDS] [--hash MB] [FILE.epd ...]\n"
        "  Runs \"go depth 1\" on every position of DIR/*.epd (default: the source tree's\n"
        "  suites/) and of the named files, one at a time with a cleared table, and prints\n"
        "  the slowest positions. Defaults: --engine build/ondrel --top 10 --timeout 30 --hash 16.");
}

Settings readArguments(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(std::string(a) + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage();
            std::exit(0);
        } else if (a == "--engine") {
            s.engine = value();
        } else if (a == "--suites") {
            s.suites = value();
        } else if (a == "--top") {
            s.top = std::max(1, std::stoi(value()));
        } else if (a == "--timeout") {
            s.timeout = std::max(0.1, std::stod(value()));
        } else if (a == "--hash") {
            s.hash = std::max(1, std::stoi(value()));
        } else if (!a.empty() && a[0] == '-') {
            throw std::runtime_error("unknown option " + std::string(a));
        } else {
            s.files.emplace_back(a);
        }
    }
    return s;
}

// The position of an EPD line: its first four fields, with counters added.
std::optional<std::string> fenOf(const std::string& line) {
    std::istringstream in(line);
    std::string field[4];
    for (auto& f : field)
        if (!(in >> f)) return std::nullopt;
    if (field[0].empty() || field[0][0] == '#') return std::nullopt;
    return field[0] + ' ' + field[1] + ' ' + field[2] + ' ' + field[3] + " 0 1";
}

void readEpd(const std::string& path, std::vector<Position>& out) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (const auto fen = fenOf(line)) out.push_back({path, n, *fen});
}

class Runner {
public:
    explicit Runner(const Settings& s) : settings(s) { restart(); }

    Timing measure(const Position& p) {
        Timing r;
        r.position = &p;
        // A text that is no position at all is not sent.
        if (check->read(p.fen).refused) {
            r.refused = true;
            return r;
        }
        try {
            engine->newGame();
            // An engine that cannot play a position says so before "readyok".
            engine->send("position fen ", p.fen);
            engine->send("isready");
            for (std::string line; (line = engine->receive()) != "readyok";)
                if (line.starts_with("info error")) r.refused = true;
        } catch (const std::exception&) {
            r.failed = true;
            restart();
            return r;
        }
        if (r.refused) return r;
        Chrono clock;
        clock.start();
        engine->send("go depth 1");
        const auto start = Chrono::Clock::now();
        const auto deadline = start + seconds(settings.timeout);
        bool stopped = false;
        for (;;) {
            const auto at = stopped ? start + seconds(settings.timeout + stopGraceSeconds) : deadline;
            std::optional<std::string> line;
            try {
                line = engine->receiveUntil(at);
            } catch (const EngineError&) {
                r.failed = true;
                break;
            }
            if (!line) {
                if (stopped) {  // no answer even to "stop": start afresh
                    r.timedOut = true;
                    restart();
                    break;
                }
                r.timedOut = stopped = true;
                engine->send("stop");
                continue;
            }
            std::string_view text = *line;
            if (text.starts_with("info ")) {
                const std::size_t pos = text.find(" nodes ");
                if (pos != std::string_view::npos) r.nodes = std::strtoull(line->c_str() + pos + 7, nullptr, 10);
            } else if (text.starts_with("bestmove")) {
                break;
            }
        }
        clock.stop();
        r.seconds = clock.time();
        if (r.failed) restart();
        return r;
    }

private:
    void restart() {
        if (engine) engine->stop();
        engine = std::make_unique<Engine>(settings.engine);
        engine->start();
        engine->handshake(settings.hash, 1, false, false);
    }

    const Settings& settings;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Board> check = std::make_unique<Board>();
};

}  // namespace

int main(int argc, char** argv) {
    try {
        const Settings s = readArguments(argc, argv);
        std::vector<std::string> files;
        if (std::filesystem::is_directory(s.suites))
            for (const auto& e : std::filesystem::directory_iterator(s.suites))
                if (e.path().extension() == ".epd") files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        files.insert(files.end(), s.files.begin(), s.files.end());

        std::vector<Position> positions;
        for (const auto& f : files) readEpd(f, positions);
        std::printf("%zu positions from %zu files, engine %s\n", positions.size(), files.size(), s.engine.c_str());

        Runner runner(s);
        std::vector<Timing> results;
        results.reserve(positions.size());
        double total = 0;
        uint64_t nodes = 0;
        int timedOut = 0, failed = 0, refused = 0;
        for (const auto& p : positions) {
            results.push_back(runner.measure(p));
            const Timing& r = results.back();
            total += r.seconds;
            nodes += r.nodes;
            timedOut += r.timedOut;
            failed += r.failed;
            refused += r.refused;
        }
        // Only the searched positions count; the refused ones are named at the end.
        std::vector<Timing> refusedOnes;
        for (const Timing& r : results)
            if (r.refused) refusedOnes.push_back(r);
        std::erase_if(results, [](const Timing& r) { return r.refused; });
        std::sort(results.begin(), results.end(), [](const Timing& a, const Timing& b) { return a.seconds > b.seconds; });

        std::printf("searched %zu, total %.3f s, %llu nodes; over the %.0f s time-out: %d; engine ended: %d; "
                    "refused as no playable position: %d\n",
                    results.size(), total, static_cast<unsigned long long>(nodes), s.timeout, timedOut, failed, refused);
        if (!results.empty()) {
            std::vector<uint64_t> counts;
            for (const Timing& r : results) counts.push_back(r.nodes);
            std::sort(counts.begin(), counts.end());
            std::printf("median %.1f ms, median %llu nodes\n", results[results.size() / 2].seconds * 1000,
                        static_cast<unsigned long long>(counts[counts.size() / 2]));
        }
        const auto list = [&](const char* title) {
            std::printf("%s\n%10s %12s  %s\n", title, "ms", "nodes", "position");
            const int shown = std::min<int>(s.top, static_cast<int>(results.size()));
            for (int i = 0; i < shown; ++i) {
                const Timing& r = results[i];
                std::printf("%10.1f %12llu  %s:%d %s%s\n", r.seconds * 1000, static_cast<unsigned long long>(r.nodes),
                            r.position->file.c_str(), r.position->line, r.position->fen.c_str(),
                            r.failed ? " (engine ended)" : r.timedOut ? " (time-out)" : "");
            }
        };
        // The clock of small searches is mostly the pipe's round trip and the machine's
        // load; the node count tells the work.
        list("slowest:");
        std::stable_sort(results.begin(), results.end(),
                         [](const Timing& a, const Timing& b) { return a.nodes > b.nodes; });
        list("most nodes:");
        for (size_t i = 0; i < refusedOnes.size() && i < static_cast<size_t>(s.top); ++i) {
            const Position& p = *refusedOnes[i].position;
            std::printf("refused: %s:%d %s\n", p.file.c_str(), p.line, p.fen.c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "depth1: %s\n", e.what());
        return 1;
    }
}
