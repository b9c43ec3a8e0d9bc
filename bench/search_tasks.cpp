// How the search scales with its tasks: nodes per second with 1, 2, 4 and 8 tasks (as
// many as the machine has cores) at a fixed time per position, and the time to reach a
// fixed depth, over the bench positions (or those of an EPD file).
//
//   search_tasks [seconds per position] [depth] [max tasks] [epd file]
//   defaults:     0.5  9  8  the 24 bench positions
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "board/board.hpp"
#include "search/positions.hpp"
#include "search/search.hpp"

using namespace kovalt;

namespace {

std::vector<std::string> readPositions(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

struct Totals {
    uint64_t nodes = 0;
    double seconds = 0;
};

// One search of every position with `tasks` tasks, each from a cleared table.
Totals runAll(const std::vector<std::string>& positions, size_t tasks, double seconds, int depth) {
    TranspositionTable table;
    Search search;
    search.tt = &table;
    table.resize(uint64_t(64) << 20);
    search.setTaskCount(tasks);
    Totals totals;
    for (const std::string& fen : positions) {
        Board board;
        board.set(fen);
        table.clear();
        for (auto& t : search.task) t->position(board);
        Option o;
        o.time.max = o.time.extra = seconds;
        o.nodes.limit = Option::noNodeLimit;
        o.depth.last = depth;
        o.multiPV = 1;
        o.cpu.count = static_cast<int>(std::thread::hardware_concurrency());
        search.go(o, Moves{});
        totals.nodes += search.nodes();
        totals.seconds += search.timer.time();
    }
    return totals;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    const int depth = argc > 2 ? std::atoi(argv[2]) : 9;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t maxTasks = std::min<size_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 8, cores);
    const std::string file = argc > 4 ? argv[4] : "the bench positions";
    std::vector<std::string> positions;
    if (argc > 4) positions = readPositions(file);
    else
        for (const std::string_view fen : benchPositions) positions.emplace_back(fen);
    if (positions.empty()) {
        std::fprintf(stderr, "search_tasks: no positions in %s\n", file.c_str());
        return 1;
    }
    std::printf("%zu positions of %s, %u cores\n", positions.size(), file.c_str(), cores);
    std::printf("%6s %14s %12s %8s | %12s %8s\n", "tasks", "nodes", "nodes/s", "ratio", "depth time", "ratio");
    double baseNps = 0, baseTime = 0;
    for (size_t tasks = 1; tasks <= maxTasks; tasks *= 2) {
        const Totals timed = runAll(positions, tasks, seconds, Option::maxDepth);
        const Totals deep = runAll(positions, tasks, std::numeric_limits<double>::infinity(), depth);
        const double nps = timed.seconds > 0 ? double(timed.nodes) / timed.seconds : 0;
        if (tasks == 1) {
            baseNps = nps;
            baseTime = deep.seconds;
        }
        std::printf("%6zu %14llu %12.0f %8.2f | %11.2fs %8.2f\n", tasks, static_cast<unsigned long long>(timed.nodes),
                    nps, baseNps > 0 ? nps / baseNps : 0, deep.seconds, deep.seconds > 0 ? baseTime / deep.seconds : 0);
        std::fflush(stdout);
    }
    return 0;
}
