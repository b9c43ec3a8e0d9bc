// The words of a "go" and the time allocation of its search.
#include <algorithm>
#include <cmath>
#include <limits>

#include "uci/uci.hpp"
#include "util/convert.hpp"

namespace kovalt {

namespace {

// Milliseconds of a clock word: a finite number; "inf" and "nan" read as numbers but
// would make the time allocation meaningless.
double readMilliseconds(std::string_view text) {
    const double value = toDouble(text);
    if (!std::isfinite(value)) throw ConversionError(text, "a finite number of milliseconds");
    return value;
}

}  // namespace

Affinity readAffinity(std::string_view text) {
    Affinity a;
    if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
        a.offset = toInt(text.substr(0, colon));
        a.step = toInt(text.substr(colon + 1));
    } else {
        a.step = toInt(text);
    }
    return a;
}

// The part of a game clock never planned for. Without an increment 0.1 s is enough: the
// budget shrinks with the clock. With one, the plan spends about 95 % of each increment
// plus a fortieth of the clock, so a few milliseconds lost per move to the pipes and the
// scheduler drain the clock down to the reserve; the reserve then has to absorb the
// worst delay of a loaded machine.
double Uci::clockReserveFor(double inc) {
    return clockReserve + std::clamp(incrementsInReserve * inc, 0.0, reserveFromIncrementMax);
}

double Uci::replyHorizon(double t, double perReply) const {
    // The moves to come: those to the time control, or, without one, a long game's, as
    // long as their replies take no more than a share of the clock; dearer replies are
    // kept for the moves the game likely still has. The share is of the clock the game
    // started with, so that it does not shrink as the clock falls: the end of a long
    // game needs it most.
    if (movesToGo > 0) return movesToGo;
    if (!(perReply > 0)) return longGameMoves;
    return std::clamp(replyClockShare * std::max(t, gameClock) / perReply, double(likelyGameMoves),
                      double(longGameMoves));
}

double Uci::overheadNeedFor(double t, double inc) const {
    // Each move to come costs the reply's overhead and at least a depth-1 search, less
    // what its increment pays.
    const double perReply = std::max(0.0, moveOverhead + shortestBudget - inc);
    return replyHorizon(t, perReply) * perReply;
}

double Uci::reservePlanFor(double t, double inc, double mtg) const {
    // With an increment, every move must win time back: it plans a share of the
    // increment, so that what a move costs beyond its plan (the overhead, a late
    // stop) comes out of the rest of the increment instead of the clock. Without
    // one, a share of what is left once the replies to come are paid for: the clock
    // then falls by a fixed fraction a move, and at the end it still holds the cost
    // of a long game's replies.
    if (inc > 0) return std::min(reserveIncrementMax, reserveIncrementShare * inc) - moveOverhead;
    return gameClockShare * (t - overheadNeedFor(t, inc)) / std::max(mtg, reservePlanMovesMin);
}

void Uci::takeOverhead(double sample) {
    overheadSamples[overheadNext] = std::clamp(sample, 0.0, overheadMax);
    overheadNext = (overheadNext + 1) % overheadWindow;
    overheadCount = std::min(overheadCount + 1, overheadWindow);
    // A high share of the recent figures, not the highest: a lasting cost (a slow
    // build, a busy machine) shows at once, a single stall does not starve the
    // moves that follow it. Nor does it while the figures are few: the estimate is
    // never above the second highest, so one odd figure alone never counts.
    if (overheadCount < 2) {
        moveOverhead = 0.0;
        return;
    }
    std::array<double, overheadWindow> held{};
    std::copy_n(overheadSamples.begin(), overheadCount, held.begin());
    const auto at = std::min<std::ptrdiff_t>(
        static_cast<std::ptrdiff_t>(std::floor(overheadQuantile * (overheadCount - 1))), overheadCount - 2);
    std::nth_element(held.begin(), held.begin() + at, held.begin() + overheadCount);
    moveOverhead = held[static_cast<size_t>(at)];
}

void Uci::noteOverhead(double answered, double searched, double budget, Move answer) {
    lastMove = LastMove{};
    if (!std::isfinite(budget)) return;
    takeOverhead(answered - std::min(searched, budget));
    lastMove = chainAfter(answer, searched);
}

Uci::LastMove Uci::chainAfter(Move answer, double searched) {
    // A game clock: the next "go" of the game shows what the move cost on it. Its
    // position is the answer and one reply further on.
    const Clock& c = clock[board.player];
    if (!(c.time > 0) || answer == 0 || !board.isLegal(answer) || board.ply + 2 >= Board::stackSize - 1) return {};
    LastMove last{board.player, c.time, c.inc, searched};
    last.unpaid = pondering ? ponderUnpaid : 0.0;
    board.update(answer);
    Moves replies;
    if (board.inCheck()) board.generateEvasions(replies);
    else board.generateMoves(replies);
    for (uint64_t i = 0; i < replies.end; ++i) {
        const Move r = replies.item[i].move;
        board.update(r);
        last.next[static_cast<size_t>(last.nextCount++)] = board.key();
        board.restore(r);
    }
    board.restore(answer);
    return last;
}

void Uci::noteClock() {
    const Clock& c = clock[board.player];
    const LastMove& last = lastMove;
    const bool continues =
        std::find(last.next.begin(), last.next.begin() + last.nextCount, board.key()) != last.next.begin() + last.nextCount;
    ponderedFrom = LastMove{};
    ponderUnpaid = 0.0;
    // Only two moves of one game show on its clock what a move cost: anything else
    // (another game, the same game elsewhere, a new setting) says nothing.
    if (continues && c.time > 0 && last.side == board.player) {
        // The clock at the last move, less what it shows now, is what the clock paid
        // since: that move, or, where the last move's clock had not paid the move
        // before it yet, that one.
        const double spent = last.time + last.inc - c.time;
        const bool counts = last.time > 0 && spent >= 0 && spent <= last.time + last.inc;
        const bool chained = last.unpaid > 0;
        // Some interfaces send a ponder search the clock of before the move they just
        // charged (a clock that has not even paid the search): it fell by less than
        // half the search. Such an interface keeps to its way for the game.
        const bool stale = pondering && (chained || (last.time > 0 && spent < last.searched / 2));
        if (counts) {
            if (last.paid) {
                if (spent > 0) takeOverhead(spent);
            } else if (chained) {
                // (A plain "go" after a chained move would show two moves at once.)
                if (pondering) takeOverhead(spent - last.unpaid);
            } else if (!stale) {
                takeOverhead(spent - last.searched);
            }
        }
        if (pondering) {
            // The "go" that follows this search's "stop" continues the same answer with
            // another reply. Where this clock has paid the move, that "go" shows only
            // what it had not paid yet; where it has not, it shows the move, and this
            // search plans with what its clock has yet to pay.
            ponderedFrom = last;
            ponderedFrom.time = c.time;
            ponderedFrom.unpaid = 0.0;
            ponderedFrom.paid = !stale;
            if (stale) {
                ponderUnpaid = last.searched;
                ponderedFrom.inc = c.inc;
            } else {
                ponderedFrom.inc = ponderedFrom.searched = 0.0;
            }
        }
    } else {
        gameClock = std::max(0.0, c.time);  // the first move of a game, as far as can be seen
    }
    lastMove = LastMove{};
}

double Uci::clockToPlan() const {
    const Clock& c = clock[board.player];
    if (!(ponderUnpaid > 0)) return c.time;
    return std::max(0.0, c.time - ponderUnpaid - moveOverhead);
}

double Uci::setTime() {
    noteClock();
    if (!moveTimeGiven) return gameClockPlan();
    // A fixed time a move caps the think, and the side to move's game clock beside it
    // can only shorten it: a clock that cannot pay the move time plans as it does alone
    // (a spent one answers at once). An increment without its clock's time tells
    // nothing of the clock.
    const double fixed = moveTimePlan();
    return clockTimeGiven[board.player] ? std::min(fixed, gameClockPlan()) : fixed;
}

double Uci::gameClockPlan() {
    const Clock& c = clock[board.player];
    // A game clock at zero or below has nothing to give before its increment is paid:
    // it plans as the shortest clock does, never longer.
    const double t = std::max(clockToPlan(), 0.0), inc = c.inc;
    const double mtg = movesToGo > 0 ? movesToGo : defaultMovesToGo;
    const double overhead = moveOverhead;
    if (t > 0 || inc > 0) {
        const double total = t + inc * mtg;
        // What the clock must keep for the replies' costs that the increments do not
        // pay; the 5 % (at most 1 s) kept back anyway covers it while it is smaller.
        const double need = overheadNeedFor(t, inc);
        const double kept = std::max(std::min(1.0, (1 - gameClockShare) * total), need);
        // A share of what the clock and the increments to come hold, never the reserve.
        double budget = std::min((total - kept) / mtg, t - clockReserveFor(inc) - need);
        // Down in the reserve, or nearly: the plan that keeps the clock alive.
        budget = std::max(budget, reservePlanFor(t, inc, mtg));
        // Each of the moves to come costs the reply's overhead on top of its search:
        // the plan never counts on time that the clock cannot give all of them.
        budget = std::min(budget, total / mtg - overhead);
        // Not below a search of the first iteration, while the clock can pay for it.
        return std::max({budget, std::min(shortestBudget, (t - need) / mtg), 0.0});
    }
    // A clock that was given but leaves nothing (zero or negative time, no increment):
    // play at once rather than think forever. No clock at all: no time limit.
    return clockGiven ? 0.0 : std::numeric_limits<double>::infinity();
}

double Uci::moveTimePlan() const {
    // A comfortable move time keeps back 5 % (at most a second) and a little more; a
    // short one a share, but the answer is never due later than the time asked plus the
    // reply's own cost. A move time of nothing answers at once.
    const double m = moveTime, overhead = moveOverhead;
    if (!(m > 0)) return 0.0;
    const double kept = std::max(m - 1, gameClockShare * m) - moveTimeReserve;
    const double budget = std::min(m - overhead, std::max(kept, moveTimeShortShare * m - overhead));
    return std::max(budget, 0.0);
}

double Uci::setExtraTime(double max) {
    const Clock& c = clock[board.player];
    const double t = clockToPlan();
    double extra = std::max(max, std::min(0.1 * t, 2 * max));
    // The longer budget never reaches into the reserve, nor into what the replies to
    // come need, either.
    if (t > 0) extra = std::min(extra, std::max(max, t - clockReserveFor(c.inc) - overheadNeedFor(t, c.inc)));
    if (!moveTimeGiven) {
        message.log<'#'>("time> ", c.time, "/", movesToGo, "+", c.inc, " -> time.max: ", max, ", time.extra: ", extra);
        return extra;
    }
    // Nor past the move time: after a late fail low the search takes no more than it.
    extra = std::min(extra, std::max(max, moveTimePlan()));
    message.log<'#'>("time> ", c.time, "/", movesToGo, "+", c.inc, " -> time.max: ", max, ", time.extra: ", extra,
                     ", movetime: ", moveTime);
    return extra;
}

namespace {

constexpr std::string_view valueWords[] = {"wtime", "btime", "winc", "binc", "movetime", "movestogo", "depth", "mate",
                                           "nodes"};

bool takesValue(std::string_view word) {
    return std::find(std::begin(valueWords), std::end(valueWords), word) != std::end(valueWords);
}

bool isGoKeyword(std::string_view word) {
    return takesValue(word) || word == "ponder" || word == "infinite" || word == "searchmoves";
}

}  // namespace

void Uci::readGoValue(std::string_view word, std::string_view value, GoWords& limits) {
    if (word == "wtime" || word == "btime" || word == "winc" || word == "binc") {
        const Color side = word[0] == 'w' ? Color::white : Color::black;
        const bool time = word[1] == 't';
        (time ? clock[side].time : clock[side].inc) = readMilliseconds(value) * 0.001;
        clockGiven = true;
        if (time) clockTimeGiven[side] = true;
    } else if (word == "movetime") {
        // A field of its own: the clock's words, in whatever order, leave it alone.
        moveTime = readMilliseconds(value) * 0.001;
        moveTimeGiven = true;
    } else if (word == "movestogo") {
        movesToGo = toInt(value);
    } else if (word == "depth") {
        limits.depth = std::clamp(toInt(value), 1, depthMax);
    } else if (word == "mate") {
        // The search goes on until it finds a mate in that many moves or fewer, or a
        // limit of its own ("depth", "nodes", a time, "stop") ends it: the word sets
        // no depth, since how deep a mate shows depends on the search, not on n alone.
        limits.mate = std::clamp(toInt(value), 1, maxMateMoves);
    } else if (word == "nodes") {
        limits.nodes = toUlong(value);
    }
}

Uci::GoWords Uci::readGo(std::string_view text) {
    GoWords limits;
    moves.end = 0;
    moves.index = 0;
    for (Clock& c : clock) c = Clock{0.0, 0.0};
    pondering = infinite = false;
    // The number of moves to the time control counts for the "go" that gives it only:
    // a later "go" without the word must not plan with a stale count.
    movesToGo = 0;
    clockGiven = moveTimeGiven = false;
    clockTimeGiven[Color::white] = clockTimeGiven[Color::black] = false;
    moveTime = 0.0;

    const std::vector<std::string_view> list = words(text);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string_view word = list[i];
        if (word == "ponder") {
            pondering = true;
        } else if (word == "infinite") {
            limits.depth = depthMax;
            infinite = true;
        } else if (word == "searchmoves") {
            // The moves are the words after the keyword, up to the next keyword.
            size_t end = i + 1;
            while (end < list.size() && !isGoKeyword(list[end])) ++end;
            const auto at = [&](size_t k) { return list.begin() + static_cast<std::ptrdiff_t>(k); };
            searchmoves(std::vector<std::string_view>(at(i + 1), at(end)));
            i = end - 1;
        } else if (takesValue(word)) {
            // A value that does not read makes the whole "go" doubtful: it is answered
            // and the search is kept short rather than run without the limit meant.
            std::string why;
            // A keyword where the value should be is a missing value, not one that does
            // not read: the keyword keeps its own meaning ("go depth searchmoves e2e4").
            if (i + 1 == list.size() || isGoKeyword(list[i + 1])) {
                why = "no value";
            } else {
                try {
                    readGoValue(word, list[++i], limits);
                } catch (const ConversionError& e) {
                    why = e.what();
                }
            }
            if (!why.empty()) {
                message.send("info error ", word, ": ", why, "; the search goes to depth 1 only");
                limits.unreadable = true;
            }
        }
    }
    if (limits.unreadable) limits.depth = 1;

    if (fixedDepth >= 0) limits.depth = std::clamp(fixedDepth, 1, depthMax);
    if (fixedMoveTime > 0) {
        // The host's fixed time a move replaces the side to move's clock.
        clock[board.player] = Clock{0.0, 0.0};
        clockTimeGiven[board.player] = false;
        moveTime = fixedMoveTime * 0.001;
        moveTimeGiven = true;
    }
    limits.max = setTime();
    limits.extra = setExtraTime(limits.max);
    return limits;
}

}  // namespace kovalt
