// The search below the root: fail-soft principal-variation alpha-beta with its
// pruning, reductions and extensions, and the quiescence search over captures.
#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "search/eval.hpp"
#include "search/search.hpp"
#include "util/score.hpp"

namespace kovalt {

namespace {

// Scores.
constexpr int threatThreshold = -3000;  // a null move scoring below: a big threat

// Quiescence search. In a crowded position captures that check and evasions that
// capture feed each other, and under a wide window (a PV node: no delta pruning, stand
// pat rarely cuts) the full capture tree grows past any budget: millions of nodes
// before depth 1 ends. So from recaptureOnlyPlies below the horizon on, a side not in
// check only recaptures on the square of the last move: the tree narrows to one
// exchange at a time. A check is still answered by every evasion; after a king move
// nothing can be recaptured, and after an interposition only the man that stepped in,
// so past the limit every second ply at least takes material off the board and the
// lines end.
constexpr int deltaMargin = 50;         // slack of the gain estimate
constexpr int recaptureOnlyPlies = 6;   // plies below the horizon

// A node searched without its singular candidate has a table entry of its own.
constexpr uint64_t excludedKeyMix = 0x27BB2EE687B0B0FD;

// Razoring and the static null move: margin = razorSlope * depth - razorOffset.
constexpr int razorSlope = 200;
constexpr int razorOffset = 100;

// Null move.
constexpr int nullMoveMinDepth = 2;
constexpr int nullMoveBaseReduction = 3;
constexpr int nullMoveMarginStep = 128;  // one more ply of reduction per this much
constexpr int nullMoveMaxExtraReduction = 3;
constexpr int nullMoveVerifyDepth = 8;   // from here a null-move cut-off is verified

// ProbCut.
constexpr int probCutMinDepth = 8;
constexpr int probCutDepthReduction = 4;

// Late-move pruning: quiet moves beyond depth * depth + lateMoveBase are skipped.
constexpr int lateMoveBase = 4;

// Exchange pruning: below this depth, after this many quiet moves, losing moves go.
constexpr int exchangePruningMaxDepth = 4;
constexpr int exchangePruningMinQuiets = 5;

// Singular extension.
constexpr int singularMinDepth = 8;        // the node's depth must be at least this
constexpr int singularEntrySlack = 4;      // the entry may be this much shallower
constexpr int singularMarginPerDepth = 2;  // the others must fail below value - 2 d

// Quiet-move tables.
constexpr int historyLimit = 16384;  // a counter above it halves the history

// The mate pass (Task::searchMate) asks one thing of a line, whether it mates within
// the count, and two habits of the ordinary search work against it there:
//
// Mate pass, table: only a mate read from the table ends a node. A score that is no
// mate may come from the ordinary search of the same position, whose pruning and
// reductions do not look for mates: taken as it is, it would end a line of the mate
// pass as holding none, and the mate would wait for a deeper iteration.
bool endsMatePassNode(int tableValue) { return isMateScore(tableValue); }

// Mate pass, reductions: a check is searched to the full depth, never reduced. Checks
// are most of the moves that mate, and a reduced one that finds no mate at the lower
// depth is searched again only when its ordinary score beats the moves before it,
// which in a mate window means nothing.
bool unreducedInMatePass(int check) { return check != 0; }

// Quiescence, table, with several lines: at a node of a principal variation, a mate
// read from the table ends the node only when it lies within the depth of the root
// search, counted in plies from the root. A table's mate is as long as the search that
// stored it found it, a deeper one maybe, of another game through the position (a
// quiescence node standing pat on a mate of the table passes it on as its own): taken
// in a shallow iteration it would become a line's exact score, a mate the line's own
// search could not see (a depth-1 line showing "mate 15" for a move that mates in 5,
// beside lines of ordinary scores). Within the depth it is a mate the iteration may
// prove itself, and the table only brings it sooner; beyond it the node's own captures
// and evasions decide. With one line the table's mates are taken at any distance: the
// search finds long mates through them (a king-and-queen mate in five at depth 16), and
// the line's move is the answer. Every entry at the other nodes is taken as before.
bool tableEndsQsNode(bool pvNode, int tableValue, int mateHorizon) {
    if (!pvNode || !isMateScore(tableValue)) return true;
    return mateScore - std::abs(tableValue) <= mateHorizon;  // the mate's ply from the root
}

// The ProbCut margin of a depth (computed in double precision, then truncated).
int probCutMargin(int d) {
    const double x = (d - 4) * -5.74 + 48.52 + ((d - 4) * 0.09 + 1.94) * d;
    return 2 * static_cast<int>(x);
}

// Whether the side to move has a man other than pawns and its king: without one a
// passed move may be the best (zugzwang) and the null-move ideas fail.
bool hasPieces(const Board& b) {
    return (b.color[b.player] & ~(b.piece[Piece::pawn] | b.piece[Piece::king])) != 0;
}

}  // namespace

// Static null move: far above beta at a low depth, the node is taken as a cut-off.
// Null move: if passing still scores at least beta, the node is cut off (verified by a
// reduced search from depth 8 on). A null move that reveals a big threat turns the
// node's forward pruning off.
bool Task::pruneByNullMove(int& result, int staticEval, int alpha, int beta, int depth, bool& pruning) {
    if (depth < nullMoveMinDepth || staticEval < beta) return false;
    const int extra = std::min((staticEval - beta) / nullMoveMarginStep, nullMoveMaxExtraReduction);
    const int reduced = depth - depth / 4 - extra - nullMoveBaseReduction;
    make(0);
    int v = -alphaBeta(-beta, -beta + 1, reduced, 0);
    unmake(0);
    if (stopped()) {
        result = alpha;
        return true;
    }
    if (v >= beta) {
        if (v > untrustedMateBound) v = beta;
        if (depth < nullMoveVerifyDepth) {
            result = v;
            return true;
        }
        const int w = alphaBeta(beta - 1, beta, reduced, 0);
        if (w >= beta) {
            result = w;
            return true;
        }
        pruning = w > threatThreshold;
    } else {
        pruning = v > threatThreshold;
    }
    return false;
}

// ProbCut: a capture that beats beta by a depth-dependent margin in a shallow search
// would beat beta in the full one too.
bool Task::pruneByProbCut(int& result, int alpha, int beta, int depth, const Move (&hashMove)[2]) {
    const int probBeta = beta + probCutMargin(depth);
    Moves list;
    list.startCaptures(board->inCheck(), hashMove);
    for (Move m; (m = list.selectMove(*board).move) != 0;) {
        if (board->see(m) < 0) continue;
        make(m);
        int v = -qs(-probBeta, -probBeta + 1);
        if (v >= probBeta) v = -alphaBeta(-probBeta, -probBeta + 1, depth - probCutDepthReduction, 0);
        unmake(m);
        if (stopped()) {
            result = alpha;
            return true;
        }
        if (v >= probBeta) {
            result = beta;
            return true;
        }
    }
    return false;
}

// A quiet move that cut off: killer, refutation of the previous move, and history
// (good for it, bad for every move tried before it).
void Task::updateQuietTables(Move m, const Moves& list, int depth, Move previous) {
    const Board& b = *board;
    Move (&k)[2] = killer[ply];
    if (k[0] != m) {
        k[1] = k[0];
        k[0] = m;
    }
    if (ply >= 1) refutation[previous & 0xFFF] = m;
    const int bonus = depth * depth;
    const auto add = [&](uint16_t& counter) {
        counter = static_cast<uint16_t>(std::min(counter + bonus, 0xFFFF));
        if (counter > historyLimit) history.rescale(2);
    };
    add(history.good[b.cpiece[moveFrom(m)]][moveTo(m)]);
    for (uint64_t i = 0; i < list.end && list.item[i].move != m; ++i) {
        const Move other = list.item[i].move;
        add(history.bad[b.cpiece[moveFrom(other)]][moveTo(other)]);
    }
}

int Task::alphaBeta(int alpha, int beta, int depth, Move excluded) {
    assert(alpha < beta);
    assert(0 <= ply && ply <= plyLimit && plyLimit <= maxPly);
    // Only the root extends by two plies (a double check): below it no node is deeper
    // than its parent, and a depth 0 or below goes to the quiescence search.
    assert(depth <= Option::maxDepth + 1);
    Board& b = *board;
    if (depth <= 0) return qs(alpha, beta);
    if (stopped()) return alpha;
    if (b.isDraw() != Result::game) return 0;

    const bool pvNode = alpha + 1 < beta;

    // Mate distance: no score here can beat a mate found nearer the root.
    const int a = std::max(alpha, matedInPlies(ply));
    if (matedInPlies(ply) >= beta) return matedInPlies(ply);
    const int bb = std::min(beta, mateInPlies(ply + 1));
    if (mateInPlies(ply + 1) <= a) return mateInPlies(ply + 1);
    int best = matedInPlies(ply);

    // Table.
    const uint64_t k = b.key() ^ (uint64_t(excluded) * excludedKeyMix);
    Entry::Data hit;
    const bool found = tt->probe(k, hit);
    int staticEval;
    if (found && !pvNode) {
        const int v = TranspositionTable::fromTable(hit.value, ply);
        const int s = TranspositionTable::fromTable(hit.score, ply);
        const Bound bound = hit.bound();
        const bool usable = !mateProbe || endsMatePassNode(v);
        if (usable && (hit.depth() >= depth || v <= matedInPlies(ply) || v >= mateInPlies(ply + 1))) {
            if ((bound == Bound::lower && v >= bb) || bound == Bound::exact || (bound == Bound::upper && v <= a))
                return v;
            if (v > best && bound != Bound::upper) best = v;
        }
        // The stored score refines the static evaluation when its bound allows.
        staticEval = (bound != Bound::upper && v > s) || (bound != Bound::lower && v < s) ? v : s;
    } else {
        staticEval = (*eval)(b, a, bb);
    }
    if (ply >= plyLimit) return staticEval;

    const bool inCheck = b.inCheck();
    bool pruning = !pvNode && !inCheck && a < noPruningBound && bb > -noPruningBound;
    const Move (&hashMove)[2] = found ? hit.move : Moves::noMoves;

    // Forward pruning.
    if (pruning && excluded == 0) {
        const int margin = razorSlope * depth - razorOffset;
        int result;
        // Razoring: far below alpha, a quiescence search decides.
        if (staticEval <= a - margin) {
            const int r = a - margin;
            if (qs(r, r + 1) <= r) return a;
        }
        if (hasPieces(b)) {
            // Static null move.
            if (staticEval >= bb + margin && staticEval < noPruningBound) return staticEval;
            if (pruneByNullMove(result, staticEval, a, bb, depth, pruning)) return result;
        }
        if (depth >= probCutMinDepth && staticEval >= bb && pruneByProbCut(result, a, bb, depth, hashMove))
            return result;
    }

    // Moves.
    Moves list;
    const Move previous = line.n > 0 ? line.move[line.n - 1] : Move(0);
    list.startMain(inCheck, hashMove, killer[ply], refutation[previous & 0xFFF], &history);
    int quiets = 0;
    bool singular = false;

    // Singular test data of the entry.
    const int singularBeta = found ? hit.value - singularMarginPerDepth * depth : 0;
    const int singularDepth = depth - std::max(depth / 4, 2) - 2;
    const bool knownSingular = found && hit.singular() && hit.depth() >= depth;
    const bool singularCandidateEntry = found && depth >= singularMinDepth && excluded == 0 &&
                                        hit.depth() >= depth - singularEntrySlack && hit.bound() != Bound::upper;

    alpha = a;
    for (;;) {
        const MoveItem& item = list.selectMove(b);
        const Move m = item.move;
        if (m == 0) break;
        if (m == excluded) continue;

        const int check = b.giveCheck(m);
        bool good = item.value > 0;
        if (pvNode && !good) good = b.isTactical(m) || check != 0 || inCheck;
        if (mateProbe && !good) good = unreducedInMatePass(check);

        // Late-move pruning.
        if (!good) {
            ++quiets;
            if (pruning && quiets > depth * depth + lateMoveBase && check == 0) continue;
        }
        // Exchange pruning.
        if (pruning && depth < exchangePruningMaxDepth && quiets >= exchangePruningMinQuiets && b.see(m) < 0)
            continue;

        // Extensions: singular, else check.
        int extension;
        if (singularCandidateEntry && m == hit.move[0]) {
            if (knownSingular) extension = 1;
            else if (singularBeta - 1 < -noPruningBound) extension = 0;
            else extension = alphaBeta(singularBeta - 1, singularBeta, singularDepth, m) <= singularBeta - 1;
            singular = extension != 0;
        } else {
            extension = check != 0 && (!pruning || b.see(m) >= 0);
        }
        const int newDepth = depth + extension - 1;

        if (pvNode) pv[ply + 1].n = 0;
        killer[ply + 2][0] = killer[ply + 2][1] = 0;

        make(m);
        int h;
        if (m == list.item[0].move) {
            h = -alphaBeta(-bb, -alpha, newDepth, 0);
        } else {
            // Late-move reduction.
            int r = good ? 0 : reduction[std::min(depth, reductionSize - 1)][std::min(quiets, reductionSize - 1)];
            if (r > 0) {
                const Square to = moveTo(m);
                const CPiece man = b.cpiece[to];
                if (pvNode || history.good[man][to] > history.bad[man][to]) --r;
            }
            h = -alphaBeta(-alpha - 1, -alpha, newDepth - r, 0);
            if ((alpha < h && h < bb) || (r >= 1 && h > best)) h = -alphaBeta(-bb, -alpha, newDepth, 0);
        }
        unmake(m);
        if (stopped()) return alpha;

        if (h <= best) continue;
        if (h <= alpha) {
            best = h;
            continue;
        }
        tt->store(k, ply, h, staticEval, h < bb ? Bound::exact : Bound::lower, depth, singular, m);
        if (pvNode) {
            Line& here = pv[ply];
            const Line& below = pv[ply + 1];
            here.move[0] = m;
            const int tail = std::min(below.n, Line::capacity - 1);
            std::copy(below.move, below.move + tail, here.move + 1);
            here.n = tail + 1;
        }
        if (h >= bb) {
            if (!b.isTactical(m) && !inCheck && excluded == 0) updateQuietTables(m, list, depth, previous);
            return h;
        }
        alpha = best = h;
    }

    if (list.end == 0) return inCheck ? best : 0;  // mated, or stalemate
    if (best > a) return best;
    tt->store(k, ply, best, staticEval, Bound::upper, depth, singular, list.item[0].move);
    return best;
}

// The gain estimate of a capture or promotion for delta pruning, in centipawns: what
// the mover and its victim are worth where they stand, blended by the game stage.
int Task::gain(Move m) const {
    const Board& b = *board;
    const Eval& e = *eval;
    const Eval::Stack& st = e.current();
    const Color me = b.player, opp = opponent(me);
    const int mm = me == Color::black ? 56 : 0, om = opp == Color::black ? 56 : 0;
    const Square from = moveFrom(m), to = moveTo(m);
    const Piece p = toPiece(b.cpiece[from]);
    const Piece q = movePromotion(m);
    const auto pieceAdvantage = [&](Value& g) {
        if (st.pieces[me] == st.pieces[opp] || st.pieces[me] == st.pieces[opp] - 1) g += e.pieceAdvantage;
    };

    Value g = -e.positional[p][from ^ mm] - 2 * e.tempo - e.material[p];
    if (q != Piece::none) {
        g += e.positional[q][to ^ mm] + e.material[q];
        if (q == Piece::bishop && b.count(Piece::bishop, me) == 1) g += e.bishopPair;
        pieceAdvantage(g);
    } else {
        g += e.positional[p][to ^ mm] + e.material[p];
    }
    const Piece victim = toPiece(b.cpiece[to]);
    if (victim != Piece::none) {
        g += e.positional[victim][to ^ om] + e.material[victim];
        if (victim == Piece::bishop && b.count(Piece::bishop, opp) == 2) g += e.bishopPair;
        if (victim != Piece::pawn) pieceAdvantage(g);
    }
    const int64_t x = int64_t(st.stage) * g.opening + int64_t(64 - st.stage) * g.endgame;
    const int64_t rounded = x > 0 ? (x + 512) / 1024 : x < 0 ? (x - 512) / 1024 : 0;
    return static_cast<int>(rounded);
}

int Task::qs(int alpha, int beta, int depth) {
    assert(alpha < beta);
    assert(0 <= ply && ply <= plyLimit && plyLimit <= maxPly);
    assert(0 <= depth && depth <= ply);  // plies below the horizon, all on this line
    if (stopped()) return alpha;
    Board& b = *board;
    if (b.isDraw() != Result::game) return 0;

    const bool pvNode = alpha + 1 < beta;
    int a = std::max(alpha, matedInPlies(ply));
    if (matedInPlies(ply) >= beta) return matedInPlies(ply);
    int bb = std::min(beta, mateInPlies(ply + 1));
    if (mateInPlies(ply + 1) <= a) return mateInPlies(ply + 1);

    const Key key = b.key();
    Entry::Data hit;
    const bool found = tt->probe(key, hit);
    int staticEval;
    Move hashMove[2] = {0, 0};
    const int tableValue = found ? TranspositionTable::fromTable(hit.value, ply) : 0;
    const int tableEval = found ? TranspositionTable::fromTable(hit.score, ply) : 0;
    if (found) {
        hashMove[0] = hit.move[0];
        hashMove[1] = hit.move[1];
    }
    if (found && tableEndsQsNode(pvNode, tableValue, tableMateHorizon)) {
        const Bound bound = hit.bound();
        switch (bound) {
        case Bound::upper:
            bb = tableValue;
            if (tableValue <= a) return tableValue;
            break;
        case Bound::exact: return tableValue;
        case Bound::lower:
            a = tableValue;
            if (tableValue >= bb) return tableValue;
            break;
        case Bound::none: break;
        }
        staticEval = (bound != Bound::upper && tableValue > tableEval) || (bound != Bound::lower && tableValue < tableEval)
                         ? tableValue
                         : tableEval;
    } else {
        staticEval = (*eval)(b, a, bb);
    }

    int best = matedInPlies(ply);
    alpha = a;
    const bool inCheck = b.inCheck();

    // Stand pat: the side to move may decline every capture.
    if (!inCheck && staticEval > matedInPlies(ply)) {
        best = staticEval;
        if (staticEval > alpha) {
            tt->store(key, ply, staticEval, staticEval, staticEval < bb ? Bound::exact : Bound::lower, 0, false, hashMove[0]);
            alpha = staticEval;
            if (staticEval >= bb) return staticEval;
        }
    }
    if (ply >= plyLimit) return staticEval;
    selDepth = std::max(selDepth, ply);

    const int storeDepth = inCheck ? 1 : 0;
    const bool recapturesOnly = !inCheck && depth >= recaptureOnlyPlies && line.n > 0;
    const Square lastTarget = line.n > 0 ? moveTo(line.move[line.n - 1]) : Square(0);
    Moves list;
    list.startCaptures(inCheck, hashMove);
    for (Move m; (m = list.selectMove(b).move) != 0;) {
        if (recapturesOnly && moveTo(m) != lastTarget) continue;
        if (!inCheck && b.see(m) < 0) continue;  // losing captures are not worth a look
        int v;
        // Delta pruning: even the gain estimate of the capture leaves it below alpha.
        if (!pvNode && !inCheck && (v = staticEval + deltaMargin + gain(m)) <= alpha && b.giveCheck(m) == 0) {
        } else {
            make(m);
            v = -qs(-bb, -alpha, depth + 1);
            unmake(m);
        }
        if (stopped()) return alpha;

        if (v <= best) continue;
        if (v <= alpha) {
            best = v;
            continue;
        }
        tt->store(key, ply, v, staticEval, v < bb ? Bound::exact : Bound::lower, storeDepth, false, m);
        alpha = v;
        if (v >= bb) return v;
        best = v;
    }

    if (best > a) return best;
    tt->store(key, ply, best, staticEval, Bound::upper, storeDepth, false, hashMove[0]);
    return best;
}

}  // namespace kovalt
