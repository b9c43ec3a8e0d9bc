// Runner overhead: kovalt against an engine that answers every search at once.
//
//   build/bench/runner_overhead [positions]   (default 10000)
//
// Runs the runner's main flow in this process on a generated EPD file and reports the
// CPU time this process used (the runner's own work: pipes, parsing, FEN, SAN,
// judging), not the engine's. The engine is this same program started under another
// name, so the benchmark needs nothing else.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "runner/kovalt.hpp"
#include "util/util.hpp"

namespace {

const char* const engineName = "instant-engine";

// The engine side: fixed answers, no search.
int instantEngine() {
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "uci", 3) == 0 && (line[3] == '\n' || line[3] == '\0')) {
            std::fputs("id name instant\noption name Clear Hash type button\nuciok\n", stdout);
        } else if (std::strncmp(line, "isready", 7) == 0) {
            std::fputs("readyok\n", stdout);
        } else if (std::strncmp(line, "go", 2) == 0) {
            std::fputs("info depth 1 seldepth 1 multipv 1 score cp 13 nodes 20 nps 20000 time 1 pv e2e4 e7e5\n"
                       "bestmove e2e4 ponder e7e5\n",
                       stdout);
        } else if (std::strncmp(line, "quit", 4) == 0) {
            return 0;
        }
        std::fflush(stdout);
    }
    return 0;
}

struct Cpu {
    double user, system;
};

Cpu cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6,
            static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6};
}

}  // namespace

int main(int argc, char** argv) {
    if (std::filesystem::path(argv[0]).filename() == engineName) return instantEngine();
    const long positions = argc > 1 ? std::atol(argv[1]) : 10000;

    std::string pattern = (std::filesystem::temp_directory_path() / "kovalt-bench-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    const std::filesystem::path engine = dir / engineName;
    std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), engine);
    const std::vector<std::string> lines = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4 d4; id \"start\";",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5 Bc4; am Ng5; id \"open\";",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; c0 \"Qg6=10, Nf7+=3\";",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - dm 1; bm Rd8#;",
    };
    {
        std::ofstream out(dir / "bench.epd");
        for (long i = 0; i < positions; ++i) out << lines[static_cast<size_t>(i) % lines.size()] << "\n";
    }

    std::vector<std::string> words{"kovalt", "-e", engine.string(), "-f", (dir / "bench.epd").string(), "-M"};
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);

    // The runner's report goes nowhere; only the measurement is shown.
    std::fflush(stdout);
    const int saved = dup(1);
    const int sink = open("/dev/null", O_WRONLY);
    dup2(sink, 1);
    close(sink);
    kovalt::Chrono wall{};
    wall.start();
    const Cpu before = cpuSeconds();
    const int status = kovalt::kovaltMain(static_cast<int>(words.size()), args.data());
    std::fflush(stdout);
    const Cpu after = cpuSeconds();
    const double user = after.user - before.user, system = after.system - before.system, cpu = user + system;
    const double elapsed = wall.time();
    dup2(saved, 1);
    close(saved);
    std::filesystem::remove_all(dir);

    std::printf("positions: %ld, status %d\n", positions, status);
    std::printf("runner CPU time: %.3f s (user %.3f s, system %.3f s), %.1f us per position\n", cpu, user, system,
                cpu * 1e6 / static_cast<double>(positions));
    std::printf("wall time: %.3f s\n", elapsed);
    return status;
}
