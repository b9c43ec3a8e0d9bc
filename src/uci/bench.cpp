// The local command "bench": a fixed suite searched to a fixed depth, the engine's
// speed figure and, by its node count, the signature of its search.
#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "board/board.hpp"
#include "search/search.hpp"
#include "search/positions.hpp"
#include "uci/local.hpp"
#include "uci/uci.hpp"
#include "util/convert.hpp"

namespace kovalt {

namespace {

constexpr int32_t defaultDepth = 18;
constexpr uint64_t defaultHash = 256;  // megabytes
constexpr int32_t defaultCpu = 1;
constexpr uint64_t bytesPerMegabyte = uint64_t(1) << 20;

struct BenchOptions {
    int32_t depth = defaultDepth;
    uint64_t hash = defaultHash;
    int32_t cpu = defaultCpu;
    std::string affinity;
    bool help = false;
};

void writeHelp() {
    std::puts("bench  [--depth|-d <depth>] [--hash|-H <hashsize>] [--cpu|-c] <threads>] [--affinity|-a <[o:]s>] "
              "[--help|-h]");
    std::puts("Test the speed of the search on the dravin-sollek test. Options");
    std::puts("    --depth|-d <depth>     Search at depth d (default: 18)");
    std::puts("    --hash|-H <Mb>         Set default HashSize");
    std::puts("    --cpu|-c <threads>     Set default number of threads\n");
    std::puts("    --affinity|-a <[o:]s>  Set cpu affinity as 'offset:step'");
    std::puts("    --help|-h              Display this help");
}

// A value outside the range the engine's arrays allow is brought into it, and said so.
template <class T>
T within(T value, T low, T high, const char* what) {
    const T kept = std::clamp(value, low, high);
    if (kept != value) {
        std::printf("bench: %s %s is outside %s..%s; %s is used\n", what, std::to_string(value).c_str(),
                    std::to_string(low).c_str(), std::to_string(high).c_str(), std::to_string(kept).c_str());
    }
    return kept;
}

// The number of entries a table of that many megabytes holds.
uint64_t tableEntries(uint64_t megabytes) {
    return std::bit_floor(megabytes * bytesPerMegabyte / sizeof(Entry)) + 2;
}

}  // namespace


void benchCommand(std::string_view line, Uci& uci) {
    BenchOptions o;
    // hash is looked for before help: with names matched without regard to case, -h
    // sets the table size, and only --help asks for help.
    const OptionSpec options[] = {
        {"depth", 'd', &o.depth}, {"hash", 'H', &o.hash}, {"cpu", 'c', &o.cpu},
        {"affinity", 'a', &o.affinity}, {"help", 'h', &o.help},
    };
    if (!readCommandOptions(line, options)) return;
    CPUAffinity affinity;
    if (!o.affinity.empty()) {
        try {
            const Affinity a = readAffinity(o.affinity);
            affinity = CPUAffinity{a.offset, a.step};
        } catch (const ConversionError& e) {
            std::printf("%s\n", e.what());
            std::fflush(stdout);
            return;
        }
    }

    if (o.help) writeHelp();
    const int depth = within(o.depth, 1, Option::maxDepth, "depth");
    const uint64_t hash = within<uint64_t>(o.hash, 1, Uci::hashMax, "hash");
    const int cpu = within(o.cpu, 1, Uci::threadsMax, "cpu");
    std::fflush(stdout);

    Search& search = uci.search;
    // The bench borrows the engine's table and tasks; afterwards the engine has the
    // settings, the position and an empty table as before a new game.
    const bool resized = search.tt->entry.size() != tableEntries(hash);
    const size_t tasks = search.task.size();
    struct Restore {
        Uci& uci;
        bool resized;
        size_t tasks;
        Listener listener;
        ~Restore() {
            uci.search.listener = listener;
            try {
                if (resized) uci.resize(uci.hashOption);
                if (uci.search.task.size() != tasks) uci.threads(static_cast<int>(tasks));
                uci.clearSearch();
                uci.placeTasks();
            } catch (const std::exception& e) {
                std::printf("bench: the engine's settings could not be restored: %s\n", e.what());
                std::fflush(stdout);
            }
        }
    } restore{uci, resized, tasks, search.listener};
    // A finite job: it runs to its end whatever is queued behind it; only a "stop"
    // ends it early.
    search.listener.quitEnds = false;
    if (resized) uci.resize(hash);
    if (search.task.size() != static_cast<size_t>(cpu)) uci.threads(cpu);

    Option option;
    option.time.max = HUGE_VAL;
    option.time.extra = HUGE_VAL;
    option.nodes.limit = Option::noNodeLimit;
    option.depth.first = 1;
    option.depth.last = depth;
    option.score.value = 0;
    option.cpu.count = static_cast<int>(std::thread::hardware_concurrency());
    option.cpu.affinity = affinity;
    option.multiPV = 1;
    option.gameMode = false;
    option.ponder = false;
    option.sendInfo = false;  // the searches' info lines go to the log only

    auto board = std::make_unique<Board>();
    const Moves noRestriction;
    uint64_t nodes = 0;
    double seconds = 0;
    size_t searched = 0;
    for (const std::string_view fen : benchPositions) {
        board->set(fen);
        uci.clearSearch();
        for (auto& task : search.task) task->position(*board);
        search.go(option, noRestriction);
        for (const auto& task : search.task) nodes += task->nodes;
        seconds += search.timer.time();
        ++searched;
        if (search.stopTaken) break;
    }
    char time[32];
    std::snprintf(time, sizeof time, "%g", seconds);
    // A stopped run is no signature: its line says so from its first word on.
    if (search.stopTaken)
        std::printf("bench: stopped in position %zu of %zu; depth: %d; %" PRIu64 " nodes in %s s, %" PRIu64 " nps.\n",
                    searched, std::size(benchPositions), depth, nodes, time, perSecond(nodes, seconds));
    else
        std::printf("bench: depth: %d; %" PRIu64 " nodes in %s s, %" PRIu64 " nps.\n", depth, nodes, time,
                    perSecond(nodes, seconds));
    std::fflush(stdout);
}

}  // namespace kovalt
