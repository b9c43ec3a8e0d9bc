// Speed of the search: the 24 bench positions searched to a fixed depth with a cleared
// table for each, reporting nodes, seconds and nodes per second; then the same
// positions searched by Debian's ethereal-chess and stockfish to the same depth ("go
// depth" over UCI, one thread, the same hash size) in the same run, and the ratio of
// the total times to depth. A measure to watch, not a bar: the engines prune
// differently, so equal depths are not equal work.
//
// usage: search_speed [depth (default 10)] [hash MB (default 64)] [tasks (default 1)]
//        [peer paths ...] (default /usr/games/ethereal-chess /usr/games/stockfish)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/search_helpers.hpp"
#include "board/board.hpp"
#include "client/engine.hpp"
#include "search/positions.hpp"
#include "util/util.hpp"

using namespace kovalt;

namespace {

struct Measure {
    std::string name;
    double seconds = 0;
    uint64_t nodes = 0;
    std::vector<double> perPosition;
};

// Our own search, one position after the other, each with cleared tables. The task
// count is the hook for the thread-run module: with more than one task the search is
// to go through Search::go; this program runs one task on its own thread.
Measure searchOurs(int depth, uint64_t megabytes, int tasks) {
    if (tasks != 1) throw std::runtime_error("only one task is measured so far");
    Measure r{"kovalt", 0, 0, {}};
    testing::SingleSearch s(megabytes);
    for (const std::string_view fen : benchPositions) {
        s.table.clear();
        s.task().clearTables();
        s.setPosition(fen);
        Chrono clock;
        clock.start();
        s.run(depth);
        clock.stop();
        r.perPosition.push_back(clock.time());
        r.seconds += clock.time();
        r.nodes += s.nodes();
    }
    return r;
}

Measure searchPeer(const std::string& path, int depth, uint64_t megabytes) {
    Engine engine(path);
    engine.start();
    engine.handshake(static_cast<int32_t>(megabytes), 1, false, false);
    Measure r{engine.name.empty() ? path : engine.name, 0, 0, {}};
    for (const std::string_view fen : benchPositions) {
        engine.newGame();
        // The full text with the move counters: some engines need them.
        Board board;
        board.set(fen);
        engine.setPosition(board.toFen());
        Chrono clock;
        engine.go(" depth " + std::to_string(depth), clock);
        engine.awaitBestMove(clock, false);
        r.perPosition.push_back(engine.info[0].time);
        r.seconds += engine.info[0].time;
        r.nodes += engine.info[0].nodes;
    }
    engine.quit();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int depth = argc > 1 ? std::atoi(argv[1]) : 10;
        const uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64;
        const int tasks = argc > 3 ? std::atoi(argv[3]) : 1;
        std::vector<std::string> peers;
        for (int i = 4; i < argc; ++i) peers.emplace_back(argv[i]);
        if (argc <= 4) peers = {"/usr/games/ethereal-chess", "/usr/games/stockfish"};

        std::vector<Measure> results{searchOurs(depth, megabytes, tasks)};
        for (const std::string& peer : peers) {
            if (access(peer.c_str(), X_OK) != 0) {
                std::fprintf(stderr, "skipped %s: not found\n", peer.c_str());
                continue;
            }
            results.push_back(searchPeer(peer, depth, megabytes));
        }

        std::printf("depth %d, hash %llu MB, %d task(s), %zu positions\n\n", depth,
                    static_cast<unsigned long long>(megabytes), tasks, benchPositions.size());
        std::printf("%-4s", "#");
        for (const Measure& r : results) std::printf(" %14.14s", r.name.c_str());
        std::printf("   (seconds)\n");
        for (size_t i = 0; i < benchPositions.size(); ++i) {
            std::printf("%-4zu", i + 1);
            for (const Measure& r : results) std::printf(" %14.3f", r.perPosition[i]);
            std::printf("\n");
        }
        std::printf("\n%-16s %12s %10s %12s %18s\n", "engine", "nodes", "seconds", "nps", "time ratio ours/it");
        for (const Measure& r : results) {
            const double nps = r.seconds > 0 ? double(r.nodes) / r.seconds : 0;
            std::printf("%-16.16s %12llu %10.3f %12.0f %18.3f\n", r.name.c_str(),
                        static_cast<unsigned long long>(r.nodes), r.seconds, nps,
                        r.seconds > 0 ? results[0].seconds / r.seconds : 0.0);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "search_speed: %s\n", e.what());
        return 1;
    }
}
