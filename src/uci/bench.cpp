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
#include "uci/local.hpp"
#include "uci/uci.hpp"
#include "util/convert.hpp"

namespace kovalt {

namespace {

// The "dravin-sollek" suite, searched in this order.
constexpr std::string_view positions[] = {
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - ",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - -",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq -",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - -",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - -",
    "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - -",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - -",
    "2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w - -",
    "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - -",
    "2r1nrk1/p2q1ppp/bp1p4/n1pPp3/P1P1P3/2PBB1N1/4QPPP/R4RK1 w - -",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -",
    "r2q1rk1/4bppp/p2p4/2pP4/3pP3/3Q4/PP1B1PPP/R3R1K1 w - -",
    "rnb2r1k/pp2p2p/2pp2p1/q2P1p2/8/1Pb2NP1/PB2PPBP/R2Q1RK1 w - -",
    "2r3k1/1p2q1pp/2b1pr2/p1pp4/6Q1/1P1PP1R1/P1PN2PP/5RK1 w - -",
    "r1bqkb1r/4npp1/p1p4p/1p1pP1B1/8/1B6/PPPN1PPP/R2Q1RK1 w kq -",
    "r2q1rk1/1ppnbppp/p2p1nb1/3Pp3/2P1P1P1/2N2N1P/PPB1QP2/R1B2RK1 b - -",
    "r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b - -",
    "3rr3/2pq2pk/p2p1pnp/8/2QBPP2/1P6/P5PP/4RRK1 b - -",
    "r4k2/pb2bp1r/1p1qp2p/3pNp2/3P1P2/2N3P1/PPP1Q2P/2KRR3 w - -",
    "3rn2k/ppb2rpp/2ppqp2/5N2/2P1P3/1P5Q/PB3PPP/3RR1K1 w - -",
    "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b - -",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq -",
    "r2qnrnk/p2b2b1/1p1p2pp/2pPpp2/1PP1P3/PRNBB3/3QNPPP/5RK1 w - -",
};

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

std::span<const std::string_view> benchPositions() { return positions; }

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
    if (search.tt->entry.size() != tableEntries(hash)) uci.resize(hash);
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
    for (const std::string_view fen : positions) {
        board->set(fen);
        uci.clearSearch();
        for (auto& task : search.task) task->position(*board);
        search.go(option, noRestriction);
        for (const auto& task : search.task) nodes += task->nodes;
        seconds += search.timer.time();
    }
    char time[32];
    std::snprintf(time, sizeof time, "%g", seconds);
    std::printf("bench: depth: %d; %" PRIu64 " nodes in %s s, %" PRIu64 " nps.\n", depth, nodes, time,
                perSecond(nodes, seconds));
    std::fflush(stdout);
}

}  // namespace kovalt
