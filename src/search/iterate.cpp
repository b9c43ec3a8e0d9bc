// The thread body of a task: iterative deepening, the MultiPV lines of each depth,
// the aspiration windows around each line and the search of the root moves.
#include <algorithm>
#include <cassert>

#include "search/eval.hpp"
#include "search/search.hpp"
#include "util/message.hpp"
#include "util/score.hpp"

namespace kovalt {

namespace {

// Whether a move is one of the root list's: the answer of a search must be.
[[maybe_unused]] bool listed(const Moves& list, Move m) {
    return m != 0 && std::any_of(list.item, list.item + list.end, [m](const MoveItem& i) { return i.move == m; });
}

constexpr int widestBound = mateInPlies(1);        // the best a root move can score
constexpr int lowestRootAlpha = matedInPlies(2);   // the worst: mated by the reply
constexpr int noScore = matedInPlies(0);           // below every score a root move can get
constexpr int aspirationHalfWidth = 10;
constexpr int aspirationMaxDepth = 4;       // up to this depth: no window
constexpr double lateFailLowShare = 0.3;    // a fail low after this share of the budget
                                            // makes the main task take its longer one
constexpr int reportDepth = 11;             // from here the main task reports every new
                                            // best root move
constexpr int helperSkipCycle = 4;          // helpers skip depths where id + d is a multiple
// A bound found within a depth is reported only once the search has run this long (the
// end of a depth, or of the search, reports it at once). Interfaces keep the marks of
// earlier lines: python-chess, for one, leaves "lowerbound" set on the exact score that
// the same depth gives a moment later. A long analysis still shows where it is going.
constexpr double boundReportAfter = 3.0;    // seconds

// What a root move's score h, searched in the window (alpha, beta), says of its true
// score: at or above beta only that it is at least h, at or below alpha only that it
// is at most h. At the ends of the scale a bound is the score itself: no root move
// scores above a mate with it, or below being mated by the reply.
Bound rootBound(int h, int alpha, int beta) {
    if (h >= beta && h < widestBound) return Bound::lower;
    if (h <= alpha && h > lowestRootAlpha) return Bound::upper;
    return Bound::exact;
}

}  // namespace

void Task::make(Move m) {
    board->update(m, tt);
    if (m) eval->update(*board, m);
    line.move[line.n++] = m;
    ++ply;
    nodes = nodes + 1;  // only this thread writes the counter
    if (nodes >= search->option.nodes.limit && nodeLimitEnds()) [[unlikely]]
        stop.store(true, std::memory_order_relaxed);
}

void Task::unmake(Move m) {
    --ply;
    --line.n;
    board->restore(m);
    if (m) --eval->ply;
}

void Task::iterate() {
    const Option& option = search->option;
    Message* message = search->message;
    if (message) message->log<'#'>("smp > task[", id, "] iterate");

    // A position without a legal move has nothing to search: its best move stays 0.
    if (moves.end > 0) {
        bool reported = false;
        const int last = std::min(option.depth.last, Option::maxDepth);
        // The main task searches depth 1 first, whatever depth the table lets the search
        // go on from: a few hundred nodes give it an answer of this search's own, which
        // the table's depth at once might take long to give (see Search::limitMayEnd).
        // The helpers start only once that answer is there (Search::helpersGo), at the
        // table's depth.
        const int resume = std::max(option.depth.first, 1);
        for (int d = id == 0 ? 1 : resume; persist(d); d = std::max(d + 1, resume)) {
            // Helpers spread over the depths so that they do not all repeat the main task.
            if (id != 0 && d < last && (id + d) % helperSkipCycle == 0) continue;

            // Each line is searched in a window of its own, around its own score of the
            // last depth. Capping a line's window at the score of the line above saves
            // little, and it is unsound: once the line's own window lies above that
            // score it is empty, and a line that fails high against the cap reports the
            // cap, not its own score.
            lastDepth.takeLines(info);
            for (pvIdx = 0; pvIdx < info.multiPV && !stopped(); ++pvIdx) {
                if (!aspiration(d)) break;
                for (int c = pvIdx; c > 0 && info.score[c] > info.score[c - 1]; --c) info.swapLines(c, c - 1);
            }
            // Stopped: the lines not searched to their end at this depth show their last
            // depth's results again rather than a bound or a move the search moved on from.
            // Line 0 stays as it is: its best move so far is the answer, and a bound it
            // holds is shown as one. An upper bound stays too, rather than the exact
            // score of the depth before: it is this depth's word on the move that
            // answers (the best the line had, searched first), and it says that the
            // score of before is too high.
            if (pvIdx < info.multiPV) info.restoreLines(lastDepth, std::max(pvIdx, 1));
            reorderRootMoves();
            if (id == 0) {
                search->toUCI();
                reported = true;
            }
            if (!stopped()) depthDone = d;
        }
        // Stopped before its first depth began (a stop heard at once, a budget spent
        // while the thread started): the interface still hears that nothing was searched.
        if (id == 0 && !reported) search->toUCI();
    }

    // The answer is item 0: a legal move of the root list whenever the list has one.
    assert(moves.end == 0 || (listed(moves, moves.item[0].move) && board->isLegal(moves.item[0].move)));
    assert(moves.end == 0 || info.pv[0].n == 0 || listed(moves, info.pv[0].move[0]));
    stop.store(true, std::memory_order_release);
    // The text of every line is built only for a log that takes it: at MultiPV 256 and
    // many threads the tasks' texts would delay the answer by milliseconds.
    if (message && message->isLogging())
        message->log<'#'>("smp> task[", id, "] finished: ", info.toUCI(*tt, nodes));
}

void Task::reorderRootMoves() {
    const auto end = static_cast<int>(moves.end);
    for (int i = 0; i < info.multiPV && i < end; ++i) {
        if (info.pv[i].n == 0) continue;  // an empty line has no first move
        const Move first = info.pv[i].move[0];
        for (int j = i + 1; j < end; ++j)
            if (moves.item[j].move == first) {
                std::rotate(moves.item + i, moves.item + j, moves.item + j + 1);
                break;
            }
    }
}

bool Task::aspiration(int depth) {
    Option& option = search->option;
    const auto v = [&] { return info.score[pvIdx]; };

    // A mate search looks for its mate first: found, the line is that mate.
    if (pvIdx == 0 && option.mate.moves > 0) {
        if (!searchMate(depth)) return false;
        if (mateFound()) return true;
    }
    if (depth <= aspirationMaxDepth) return alphaBetaRoot(lowestRootAlpha, widestBound, depth);
    if (stopped()) return false;

    int lo = v() - aspirationHalfWidth;
    int hi = v() + aspirationHalfWidth;
    int delta = aspirationHalfWidth;
    for (;;) {
        const int a = std::max(lo, lowestRootAlpha);
        const int b = std::min(hi, widestBound);
        if (!alphaBetaRoot(a, b, depth)) return false;
        if (lo > lowestRootAlpha && v() <= a) {  // fail low
            if (id == 0 && !option.ponder &&
                search->timer.time() > lateFailLowShare * option.time.max.load())
                option.time.extended = true;
            hi = (a + b) / 2;
            lo = v() - delta;
        } else if (hi < widestBound && v() >= b) {  // fail high
            lo = (a + b) / 2;
            hi = v() + delta;
        } else {
            return true;  // inside the window, or a bound at the end of the scale
        }
        delta *= 2;
        if (stopped()) return false;
    }
}

bool Task::searchMate(int depth) {
    // The window holds nothing but the mates asked for: every other line fails low at
    // once, however much material it wins, so the search spends nothing on them; the
    // forward pruning, which acts only on windows of ordinary scores, is off; and the
    // mate-distance bounds end every line at the mate's last ply. The root moves are
    // not reduced, so that a quiet first move shows as soon as the depth holds its mate.
    // Below a mate of the count nothing is recorded: such a result is only a bound,
    // and the ordinary search of the same depth that follows gives the line its score.
    mateProbe = true;
    const bool done = alphaBetaRoot(scoreOfMateMoves(search->option.mate.moves) - 1, widestBound, depth);
    mateProbe = false;
    return done;
}

bool Task::storesRoot(int d) const { return id == 0 && (d > 1 || search->option.depth.first <= 1); }

bool Task::alphaBetaRoot(int alpha, int beta, int depth) {
    assert(alpha < beta && ply == 0);
    assert(1 <= depth && depth <= Option::maxDepth);
    Board& b = *board;
    const int alphaIn = alpha;
    tableMateHorizon = info.multiPV > 1 ? depth : maxMatePly;
    const int w = (*eval)(b, alpha, beta);  // only for the table
    const bool inCheck = b.inCheck();
    const int end = static_cast<int>(moves.end);
    pv[0].n = 0;
    selDepth = 0;
    int best = noScore;

    for (int i = pvIdx; i < end; ++i) {
        const Move m = moves.item[i].move;
        const int extension = b.giveCheck(m);  // a double check extends by two plies
        const bool good = moves.item[i].value > 0 || b.isTactical(m) || extension != 0 || inCheck;
        const int newDepth = depth + extension - 1;

        pv[1].n = 0;
        make(m);
        int h;
        if (i == pvIdx) {
            h = -alphaBeta(-beta, -alpha, newDepth, 0);
        } else {
            const int r = good || mateProbe ? 0 : reduction[std::min(depth, reductionSize - 1)][0];
            h = -alphaBeta(-alpha - 1, -alpha, newDepth - r, 0);
            if ((alpha < h && h < beta) || (r > 0 && h > best)) h = -alphaBeta(-beta, -alpha, newDepth, 0);
        }
        unmake(m);

        info.nodes = nodes;
        info.time = search->timer.time();
        // The move in progress is dropped, and the line keeps the depth it was searched
        // to (Info::store gives it this depth once one of its moves is searched at it).
        if (stopped()) return false;

        const auto record = [&] {
            Line& rootLine = pv[0];
            rootLine.move[0] = m;
            const int tail = std::min(pv[1].n, Line::capacity - 1);
            std::copy(pv[1].move, pv[1].move + tail, rootLine.move + 1);
            rootLine.n = tail + 1;
            info.store(pvIdx, h, rootBound(h, alpha, beta), depth, selDepth, rootLine);
            // The first line holds a searched move: the main task's answer is ready, and
            // its helpers may start.
            if (pvIdx == 0 && searchedDepth.load() < depth) {
                searchedDepth = depth;
                if (id == 0) search->openHelpers();
            }
        };
        const auto report = [&] {
            if (depth < reportDepth || id != 0 || pvIdx != 0) return;
            if (info.bound[0] != Bound::exact && info.time < boundReportAfter) return;
            search->toUCI(pvIdx);
        };

        if (h > best) {
            best = h;
            if (h > alpha) {
                std::rotate(moves.item + pvIdx, moves.item + i, moves.item + i + 1);
                record();
                if (pvIdx == 0 && storesRoot(depth))
                    tt->store(b.key(), 0, h, w, h < beta ? Bound::exact : Bound::lower, depth, false, m);
                report();
                if (h >= beta) return true;
                alpha = h;
                continue;
            }
        }
        if (i == pvIdx && !mateProbe) {  // a line's first move is always recorded, for the aspiration
            record();
            report();
        }
    }
    if (best <= alphaIn && pvIdx == 0 && storesRoot(depth) && !mateProbe)
        tt->store(b.key(), 0, best, w, Bound::upper, depth, false, moves.item[0].move);
    return true;
}

}  // namespace kovalt
