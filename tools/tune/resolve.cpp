#include "tune/resolve.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include "board/board.hpp"
#include "board/move.hpp"
#include "search/eval.hpp"
#include "tune/evaluator.hpp"
#include "util/score.hpp"

namespace kovalt::tune {

namespace {

constexpr int maxLine = Line::capacity - 1;  // deepest ply of the search

// The quiescence search with its principal variation: one instance per thread.
//
// Its parts are the engine's: the board's draw rules, check test, exchange evaluation
// and moves; the engine's evaluator built from the candidate vector, kept in step
// move by move; the engine's move picker over captures and promotions (every evasion
// in check); the engine's line record. The search loop is its own, because the
// engine's quiescence search belongs to a search task and does what a fit must not:
// it reads and writes the shared transposition table (so one sample's score would
// depend on the samples and threads before it), it polls the stop flag and counts
// nodes, it prunes by the gain estimate at null-window nodes, and it keeps no
// principal variation, while the tuner needs the line to reach the leaf. The loop keeps
// the plain rules: stand pat, captures that lose no material by exchange, every evasion
// in check, a draw by the rules scoring 0.
class Quiescence {
public:
    Quiescence(Board& board, Eval& eval) : b(board), e(eval) {}

    int search(int alpha, int beta, int ply) {
        pv[ply].n = 0;
        if (b.isDraw() != Result::game) return 0;
        const bool inCheck = b.inCheck();
        int best = matedInPlies(ply);
        if (!inCheck) {
            best = e(b, -fullWindow, fullWindow);
            if (best >= beta || ply >= maxLine) return best;
            alpha = std::max(alpha, best);
        } else if (ply >= maxLine) {
            return e(b, -fullWindow, fullWindow);
        }
        Moves list;
        list.startCaptures(inCheck);  // in check: every evasion
        for (Move m; (m = list.selectMove(b).move) != 0;) {
            if (!inCheck && b.see(m) < 0) continue;
            b.update(m);
            e.update(b, m);
            const int v = -search(-beta, -alpha, ply + 1);
            b.restore(m);
            --e.ply;
            if (v <= best) continue;
            best = v;
            if (v <= alpha) continue;
            alpha = v;
            Line& here = pv[ply];
            const Line& below = pv[ply + 1];
            here.move[0] = m;
            std::copy(below.move, below.move + below.n, here.move + 1);
            here.n = below.n + 1;
            if (v >= beta) break;
        }
        return best;
    }

    const Line& line() const { return pv[0]; }

private:
    Board& b;
    Eval& e;
    Line pv[maxLine + 2];
};

}  // namespace

Resolved resolveQuiet(Board& board, Eval& eval) {
    auto q = std::make_unique<Quiescence>(board, eval);
    Resolved r;
    r.score = q->search(-mateScore, mateScore, 0);
    r.mate = std::abs(r.score) >= mateInPlies(Line::capacity);
    const Line& line = q->line();
    for (int i = 0; i < line.n; ++i) {
        board.update(line.move[i]);
        eval.update(board, line.move[i]);
    }
    r.leafPlies = line.n;
    return r;
}

ResolveCounts resolveSamples(std::vector<Sample>& samples, const std::vector<double>& weights, int maxScore,
                             int threads) {
    std::vector<char> keep(samples.size(), 0), moved(samples.size(), 0);
    const auto work = [&](size_t begin, size_t end) {
        const std::unique_ptr<Eval> eval = evaluatorFor(weights);
        auto board = std::make_unique<Board>();
        for (size_t i = begin; i < end; ++i) {
            board->set(samples[i].fen);
            if (board->inCheck()) continue;
            eval->set(*board);
            const Resolved r = resolveQuiet(*board, *eval);
            // A leaf the rules call drawn scores 0 in the search, not its evaluation.
            if (r.mate || std::abs(r.score) > maxScore || board->inCheck() || board->isDraw() != Result::game)
                continue;
            keep[i] = 1;
            if (r.leafPlies > 0) {
                moved[i] = 1;
                samples[i].fen = board->toFen();
            }
        }
    };
    const size_t n = samples.size(), t = static_cast<size_t>(std::max(1, threads));
    std::vector<std::thread> pool;
    for (size_t j = 0; j < t; ++j) pool.emplace_back(work, n * j / t, n * (j + 1) / t);
    for (auto& th : pool) th.join();

    ResolveCounts counts;
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!keep[i]) {
            ++counts.dropped;
            continue;
        }
        counts.moved += static_cast<size_t>(moved[i]);
        if (out != i) samples[out] = std::move(samples[i]);
        ++out;
    }
    samples.resize(out);
    counts.kept = out;
    return counts;
}

}  // namespace kovalt::tune
