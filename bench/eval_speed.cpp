// Speed of the static evaluation over a fixed set of positions (the 24 bench positions
// and the board's self-test positions): full evaluations, lazy ones (a window far from
// the score), and the positions one move below each (update, evaluate, take back), with
// the pawn-cache hit rate of each run. Usage: eval_speed [repetitions, default 20000].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/selftest.hpp"
#include "search/eval.hpp"
#include "search/positions.hpp"
#include "util/score.hpp"

using namespace kovalt;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
    uint64_t evaluations = 0;
    double seconds = 0;
    uint64_t probes = 0, hits = 0;
    int64_t checksum = 0;
};

void print(const char* name, const Run& r) {
    std::printf("%-34s %10llu evaluations %7.3f s %12.0f evaluations/s", name,
                static_cast<unsigned long long>(r.evaluations), r.seconds,
                static_cast<double>(r.evaluations) / r.seconds);
    if (r.probes > 0)
        std::printf("  pawn-cache hits %5.1f%%", 100.0 * static_cast<double>(r.hits) / static_cast<double>(r.probes));
    std::printf("  (checksum %lld)\n", static_cast<long long>(r.checksum));
}

}  // namespace

int main(int argc, char** argv) {
    const long repetitions = argc > 1 ? std::max(1L, std::atol(argv[1])) : 20000;

    std::vector<std::unique_ptr<Board>> boards;
    for (const std::string_view fen : benchPositions) boards.emplace_back(std::make_unique<Board>())->set(fen);
    for (const TestBoard& t : testBoards()) boards.emplace_back(std::make_unique<Board>())->set(t.fen);

    // A 64 MB table's evaluator: a 2^17-entry pawn cache.
    auto eval = std::make_unique<Eval>((uint64_t(64) << 20) / 16);
    std::printf("%zu positions (%zu bench, %zu self-test), %ld repetitions, pawn cache %zu entries\n",
                boards.size(), std::size(benchPositions), testBoards().size(), repetitions,
                eval->pawnCache().size());

    // Each position evaluated again and again, with a window that always asks for the
    // full evaluation, then with one that the estimate is always far outside of.
    for (const bool lazy : {false, true}) {
        Run run;
        eval->clearCache();
        const int alpha = lazy ? infiniteScore : -infiniteScore, beta = infiniteScore;
        const auto start = Clock::now();
        for (const auto& b : boards) {
            eval->set(*b);
            for (long i = 0; i < repetitions; ++i) run.checksum += (*eval)(*b, alpha, beta);
            run.evaluations += static_cast<uint64_t>(repetitions);
        }
        run.seconds = since(start);
        run.probes = eval->cacheProbes;
        run.hits = eval->cacheHits;
        print(lazy ? "lazy, fixed positions" : "full, fixed positions", run);
    }

    // One move below each position: the record updated, a full evaluation, the move taken
    // back; the pawn cache sees the pawn structures a search meets.
    std::vector<std::vector<Move>> moves;
    auto list = std::make_unique<Moves>();
    for (const auto& b : boards) {
        list->index = list->end = 0;
        if (b->inCheck()) b->generateEvasions(*list);
        else b->generateMoves(*list);
        moves.emplace_back();
        for (uint64_t i = 0; i < list->end; ++i) moves.back().push_back(list->item[i].move);
    }
    // The first pass starts from an empty cache, as a search does; the later passes find
    // the structures of the earlier ones.
    const long passes = repetitions / 20 + 1;
    Run run;
    eval->clearCache();
    double coldHits = 0;
    const auto start = Clock::now();
    for (long i = 0; i < passes; ++i) {
        for (size_t p = 0; p < boards.size(); ++p) {
            Board& b = *boards[p];
            eval->set(b);
            for (const Move m : moves[p]) {
                b.update(m);
                eval->update(b, m);
                run.checksum += (*eval)(b, -infiniteScore, infiniteScore);
                ++run.evaluations;
                b.restore(m);
                --eval->ply;
            }
        }
        if (i == 0) coldHits = 100.0 * static_cast<double>(eval->cacheHits) / static_cast<double>(eval->cacheProbes);
    }
    run.seconds = since(start);
    run.probes = eval->cacheProbes;
    run.hits = eval->cacheHits;
    print("full, one move below (with update)", run);
    std::printf("pawn-cache hits in the first pass over the moves (cold cache): %.1f%%\n", coldHits);
    return 0;
}
