// What the engine costs at the edges of its options, measured from outside through
// its pipes as a user's interface would see it:
//   - stop: the time from the end of a "go movetime" budget to "bestmove", for several
//     thread counts (threads beyond the machine's cores included);
//   - hash: how long "setoption name Hash" takes (up to "readyok") and the engine's
//     resident memory (VmRSS) after it, for a series of sizes, and the same for
//     "Clear Hash" and for a short search at each size;
//   - threads: the resident memory with many search tasks and after going back to one.
//
//   engine_resources [--engine PATH] [--threads 1,8,64,256] [--hash 1,1024,4096,1]
//                    [--movetime MS] [--repeat N] [--only stop|hash|threads]
//   defaults: build/ondrel, the lists above, 200 ms, 3 searches per thread count.
//
// Every read has a deadline (10 minutes), so a hung engine ends the run with a message.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine_io.hpp"

using namespace kovalt;
using namespace kovalt::bench;

namespace {

struct Settings {
    std::string engine = "build/ondrel";
    std::vector<int> threads{1, 8, 64, 256};
    std::vector<int> hash{1, 1024, 4096, 1};
    int movetime = 200;
    int repeat = 3;
    std::string only;
};

// One search of the budget; the seconds from the end of the budget to "bestmove".
double lateness(Engine& engine, int movetime) {
    const auto start = Clock::now();
    engine.send("go movetime ", movetime);
    return seconds(await(engine, "bestmove") - start) - movetime * 0.001;
}

void stopLatency(const Settings& s) {
    std::printf("stop: go movetime %d, seconds from the end of the budget to bestmove (%u cores)\n", s.movetime,
                std::thread::hardware_concurrency());
    std::printf("%8s %10s %10s %10s %12s\n", "threads", "min", "median", "max", "Threads s");
    for (const int n : s.threads) {
        auto engine = launch(s.engine);
        const double setup = timed(*engine, "setoption name Threads value " + std::to_string(n));
        std::vector<double> late;
        for (int r = 0; r < s.repeat; ++r) late.push_back(lateness(*engine, s.movetime));
        std::sort(late.begin(), late.end());
        std::printf("%8d %10.3f %10.3f %10.3f %12.3f\n", n, late.front(), late[late.size() / 2], late.back(), setup);
        std::fflush(stdout);
        engine->quit();
    }
}

void hashCosts(const Settings& s) {
    std::printf("hash: seconds to readyok and resident MB after each step (one thread)\n");
    std::printf("%8s %10s %10s %12s %10s %12s\n", "Hash MB", "resize s", "RSS MB", "search RSS", "clear s",
                "clear RSS");
    auto engine = launch(s.engine);
    std::printf("%8s %10s %10.1f (at start)\n", "default", "", residentMb(engine->pid));
    for (const int mb : s.hash) {
        const double resize = timed(*engine, "setoption name Hash value " + std::to_string(mb));
        const double afterResize = residentMb(engine->pid);
        lateness(*engine, s.movetime);
        const double afterSearch = residentMb(engine->pid);
        const double clear = timed(*engine, "setoption name Clear Hash");
        const double afterClear = residentMb(engine->pid);
        std::printf("%8d %10.3f %10.1f %12.1f %10.3f %12.1f\n", mb, resize, afterResize, afterSearch, clear,
                    afterClear);
        std::fflush(stdout);
    }
    engine->quit();
}

void threadMemory(const Settings& s) {
    std::printf("threads: resident MB (default Hash)\n");
    auto engine = launch(s.engine);
    std::printf("  start %.1f", residentMb(engine->pid));
    const int most = *std::max_element(s.threads.begin(), s.threads.end());
    const double up = timed(*engine, "setoption name Threads value " + std::to_string(most));
    std::printf(", Threads %d (%.3f s) %.1f", most, up, residentMb(engine->pid));
    lateness(*engine, s.movetime);
    std::printf(", after a search %.1f", residentMb(engine->pid));
    const double down = timed(*engine, "setoption name Threads value 1");
    std::printf(", Threads 1 (%.3f s) %.1f\n", down, residentMb(engine->pid));
    engine->quit();
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        constexpr const char* usage =
            "engine_resources [--engine PATH] [--threads 1,8,64,256] [--hash 1,1024,4096,1]\n"
            "                 [--movetime MS] [--repeat N] [--only stop|hash|threads]\n";
        const auto take = [&](std::string_view word, std::string_view value) {
            if (word == "--engine") s.engine = value;
            else if (word == "--threads") s.threads = readList(value);
            else if (word == "--hash") s.hash = readList(value);
            else if (word == "--movetime") s.movetime = static_cast<int>(toInt(value));
            else if (word == "--repeat") s.repeat = std::max(1, static_cast<int>(toInt(value)));
            else if (word == "--only") s.only = value;
            else throw std::runtime_error("unknown option " + std::string(word));
        };
        if (const auto status = readOptions(argc, argv, usage, take)) return *status;
        if (s.threads.empty() || s.hash.empty()) throw std::runtime_error("empty list");
        std::printf("engine: %s\n", s.engine.c_str());
        if (s.only.empty() || s.only == "stop") stopLatency(s);
        if (s.only.empty() || s.only == "hash") hashCosts(s);
        if (s.only.empty() || s.only == "threads") threadMemory(s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_resources: %s\n", e.what());
        return 1;
    }
    return 0;
}
