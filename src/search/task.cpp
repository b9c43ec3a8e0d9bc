// Setting the search up: the task array, the tables' sizes, a task's own tables and
// its root position, the reset before a launch, and whether to start another iteration.
#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <vector>

#include "board/searchable.hpp"
#include "search/eval.hpp"
#include "search/search.hpp"
#include "util/message.hpp"
#include "util/score.hpp"

namespace kovalt {

namespace {

constexpr size_t maxTasks = 256;
constexpr double depthReductionWeight = 1.1;  // reduction grows with ln(depth) ...
constexpr double countReductionWeight = 0.7;  // ... and with ln(move count)
constexpr double timeToStartIteration = 0.7;  // share of the budget after which no
                                              // new iteration starts
constexpr int mateIterationSlack = mateScore + 4;  // iterating goes 4 plies past a mate

}  // namespace

Task::Task() = default;
Task::~Task() {
    // A thread still attached here would end the process: stop and join it first.
    if (thread.joinable()) {
        stop.store(true, std::memory_order_release);
        thread.join();
    }
}

void Task::clone(Search* owner, uint32_t taskId) {
    stop.store(true, std::memory_order_release);
    search = owner;
    tt = owner->tt;
    // A task set up again keeps its evaluator, which then takes no new memory: only a
    // new task needs one.
    const uint64_t tableEntries = tt ? uint64_t(tt->entry.size()) : 0;
    if (eval) eval->renew(tableEntries);
    else eval = std::make_unique<Eval>(tableEntries);
    for (auto& k : killer) k[0] = k[1] = 0;
    std::fill(std::begin(refutation), std::end(refutation), Move(0));
    history.clear();
    for (int d = 0; d < reductionSize; ++d)
        for (int m = 0; m < reductionSize; ++m) {
            const double r = (d ? depthReductionWeight * std::log(d) : 0.0) +
                             (m ? countReductionWeight * std::log(m) : 0.0);
            reduction[d][m] = static_cast<uint8_t>(r);
        }
    id = static_cast<int>(taskId);
}

template <Copy C>
void Task::position(const Board& root) {
    static_assert(C == Copy::on);
    // The task's own board takes the copy: placing a position takes no memory.
    if (board) *board = root;
    else board = root.dup();
    // Every ply the search adds takes a record of the board's stack.
    plyLimit = std::min(maxPly, Board::stackSize - 1 - board->ply);

    Entry::Data hit;
    const bool found = tt && tt->probe(board->key(), hit);
    moves = Moves{};
    moves.startMain(board->inCheck(), found ? hit.move : Moves::noMoves, killer[2], refutation[2], &history);
    // A position the front end would refuse (its moves could overrun a move list), or
    // with no record left for a move, is given no root move: its search ends at once
    // with move 0. The front end never hands such a position over.
    if (plyLimit >= 1 && unsearchable(*board).empty())
        while (moves.selectMove(*board).move != 0) {
        }
    moves.index = 0;
    eval->set(*board);
}
template void Task::position<Copy::on>(const Board&);

void Task::clearTables() {
    for (auto& k : killer) k[0] = k[1] = 0;
    std::fill(std::begin(refutation), std::end(refutation), Move(0));
    history.clear();
}

void Task::prepare(const Moves& searchMoves) {
    const Option& option = search->option;
    line.n = 0;
    pv[0].n = 0;
    ply = 0;
    pvIdx = 0;
    selDepth = 0;
    nodes = 0;
    searchedDepth = 0;
    error = nullptr;
    if (searchMoves.end > 0) {
        moves = searchMoves;
        moves.end = std::min<uint64_t>(moves.end, Moves::capacity - 1);
        moves.item[moves.end] = {};
        moves.index = 0;
    }
    if (moves.end == 0) moves.item[0] = {};  // the best move of a search without moves

    // More lines than root moves would leave empty lines that outrank real ones.
    const int legal = static_cast<int>(moves.end);
    info.multiPV = std::clamp(option.multiPV, 1, std::max(legal, 1));
    info.nodes = 0;
    info.time = 0;
    for (int i = 0; i < Info::maxLines; ++i) {
        info.score[i] = info.depth[i] = info.seldepth[i] = 0;
        info.bound[i] = Bound::none;
        info.pv[i].n = 0;
    }
    info.score[0] = option.score.value;
    stop.store(false, std::memory_order_release);
}

bool Task::persist(int d) const {
    const Option& option = search->option;
    // The main task's depth-1 pass and its first iteration proper (at the start depth)
    // always start, however short the budget, and the budget does not stop them before
    // a root move is searched to its end (see Search::limitMayEnd): the answer is a
    // searched move rather than the first move of the list, and where the table holds
    // the position, one of the table's depth.
    if (!option.ponder && id == 0 && d > option.depth.first) {
        const double elapsed = search->timer.time();
        // A budget that is not a number counts as spent.
        if (!(elapsed < timeToStartIteration * option.time.budget())) return false;
    }
    if (stopped() || option.depth.last < d || d > Option::maxDepth || mateFound()) return false;
    // A mate search ends only on the mate it asks for (or on the client's limits): a
    // longer mate found on the way, or one against the side to move, is not it.
    if (info.multiPV > 1 || option.mate.moves > 0) return true;
    return d - mateIterationSlack <= info.score[0] && info.score[0] <= mateIterationSlack - d;
}

bool Task::mateFound() const {
    const int n = search->option.mate.moves;
    return n > 0 && info.score[0] >= scoreOfMateMoves(n);
}

void Search::resize(uint64_t bytes) {
    // All or nothing. The table and the caches grow in place, what they hold kept, so
    // that a size refused halfway goes back by shrinking them (which needs no memory)
    // to exactly what they were; the caches are emptied only once every part has its
    // new size.
    const uint64_t oldEntries = tt->entry.size();
    const uint64_t length = Eval::cacheLength(bytes);
    std::vector<uint64_t> oldLength(task.size());
    tt->resize(bytes);
    size_t done = 0;
    try {
        for (; done < task.size(); ++done) {
            if (!task[done]->eval) continue;
            oldLength[done] = task[done]->eval->cacheSize();
            task[done]->eval->setCacheSize(length);
        }
    } catch (const std::bad_alloc&) {
        for (size_t i = 0; i < done; ++i)
            if (task[i]->eval) task[i]->eval->setCacheSize(oldLength[i]);
        tt->restoreSize(oldEntries);
        throw;
    }
    for (auto& t : task)
        if (t->eval) t->eval->clearCache();
    if (message && message->isLogging()) {
        const uint64_t n = tt->entry.size();
        message->log<'#'>("Transposition: size = ", n * sizeof(Entry), ", entries = ", n);
    }
}

void Search::setTaskCount(size_t count) {
    count = std::clamp<size_t>(count, 1, maxTasks);
    const size_t old = task.size();
    if (count > old) {
        // Every new task gets its records, its evaluator and its board here, so that
        // setting the tasks up and placing the position afterwards take no memory. A
        // count whose tasks cannot all be had leaves the tasks as they were.
        try {
            task.resize(count);
            for (size_t i = old; i < count; ++i) {
                auto added = std::make_unique<Task>();
                added->clone(this, static_cast<uint32_t>(i));
                added->board = std::make_unique<Board>();
                task[i] = std::move(added);
            }
        } catch (...) {
            task.resize(old);
            throw;
        }
    } else {
        task.resize(count);
    }
    mainTask = task[0].get();
    eval = mainTask->eval.get();
    threadShortfallReported = false;
}

uint64_t Search::nodes() const {
    uint64_t sum = 0;
    for (const auto& t : task) sum += t->nodes;
    return sum;
}

}  // namespace kovalt
