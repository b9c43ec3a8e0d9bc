// Running one search: every task launched on a thread of its own and all of them
// released together, the polling on the calling thread (input, time, nodes, the main
// task's end), then the stop of every task at once and their joins.
#include "search/run.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "search/search.hpp"
#include "util/message.hpp"

namespace kovalt {

TaskBody taskBody = [](Task& task) { task.iterate(); };
TaskLaunch taskLaunch = [](Task& task, TaskBody body) { return std::thread([&task, body] { task.run(body); }); };

namespace {

// The longest the polling waits between two looks. It is woken at once by a queued
// line and by the main task's end, and looks again when the budget runs out; the node
// limit of all tasks together is only seen by looking.
constexpr auto pollInterval = std::chrono::milliseconds(1);

// A spent budget, or a node limit reached, lets the first iteration go on up to this
// many nodes of the main task once a root move is searched (and, started from the
// table's depth, waits as long for a root move of that depth, most often a few hundred
// nodes). Depth 1 takes at most about 600 nodes in the suites' positions and 3,700 in
// random crowds of 20 to 30 men (tools/crowded.epd), so there the answer stays the
// best of every root move; where the first root move alone takes tens of thousands
// (eight queens a side), the answer is that move. Counted in nodes, not time, so that
// a busy machine does not change the answer.
constexpr uint64_t firstIterationNodes = 4096;

// A request to stop or quit heard before any root move was searched waits for one
// while the main task has searched fewer nodes than this (some 20 ms): in most
// positions the first root move takes a few hundred, and the answer is then a searched
// move; where it takes more, the request is honoured anyway. Counted in nodes, not
// time, so that a task that waits for a core (a busy machine, a slow build) is not
// cut short before it has searched at all: the answer waits for every task anyway.
constexpr uint64_t unsearchedStopNodes = 32768;

bool anyLine(const std::string*) { return true; }

// Brings the move to the front of the root list; false when the list does not hold it.
bool leadWith(Moves& list, Move m) {
    if (m == 0) return false;
    MoveItem* const end = list.item + list.end;
    MoveItem* const at = std::find_if(list.item, end, [m](const MoveItem& i) { return i.move == m; });
    if (at == end) return false;
    std::rotate(list.item, at, at + 1);
    return true;
}

}  // namespace

int64_t taskCpu(int id, int count, int offset, int step) {
    int64_t cpu = int64_t(offset) + int64_t(step) * id;
    if (count > 0 && step != 0 && cpu >= count) cpu = cpu % count + (cpu / count) % step;
    return cpu;
}

void Task::run(TaskBody body) {
    search->released.wait(false, std::memory_order_acquire);
    if (id != 0) search->helpersGo.wait(false, std::memory_order_acquire);
    try {
        // The task's own tables are cleared here, on its own thread: the tasks clear
        // theirs side by side instead of one after another before the launch.
        clearTables();
        body(*this);
    } catch (const std::bad_alloc&) {
        // Memory ran short inside the task (the text of a log line, say): the task
        // leaves the search, which goes on without it, as without a thread that could
        // not start. What the main task has searched so far stands as its answer.
        search->leftForMemory.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        // Nothing may leave a thread (it would end the process): what ended the body
        // is kept for the join to raise, and the whole search stops, since a failed
        // task cannot do its part.
        error = std::current_exception();
        search->mainTask->stop.store(true, std::memory_order_release);
    }
    stop.store(true, std::memory_order_release);
    // The main task's end ends the search: the polling need not wait for its next look.
    if (id == 0) search->openHelpers();
    if ((id == 0 || error) && search->message) search->message->wake();
    if (search->searching.fetch_sub(1, std::memory_order_acq_rel) == 1) search->searching.notify_all();
}

void Task::go(const Moves& searchMoves) {
    prepare(searchMoves);
    depthDone = 0;
    Message* channel = search->message;
    if (channel) channel->log<'#'>("smp> task[", id, "] launched");
    search->searching.fetch_add(1, std::memory_order_relaxed);
    try {
        thread = taskLaunch(*this, taskBody);
    } catch (...) {
        search->searching.fetch_sub(1, std::memory_order_relaxed);
        stop.store(true, std::memory_order_release);  // a task that never ran
        throw;
    }
    const CPUAffinity& affinity = search->option.cpu.affinity;
    if (affinity.step != 0) {
        const int count = search->option.cpu.count;
        const int64_t cpu = taskCpu(id, count, affinity.offset, affinity.step);
        if (placeable(cpu, count)) setAffinity(static_cast<int>(cpu));
        if (channel) channel->log<'#'>("smp> thread ", id, " associated to cpu ", cpu);
    }
}

bool Task::look() const noexcept {
    if (budgetSpent()) return true;
    // Alone on the calling thread, the main task looks at the input itself.
    if (id != 0 || !search->inlineMain) return false;
    bool ends = true;
    try {
        ends = !search->inputKeepsSearching();
    } catch (...) {
        // Nothing may leave the search: a look that fails ends it.
    }
    if (ends) stop.store(true, std::memory_order_relaxed);
    return ends;
}

bool Task::nodeLimitEnds() const noexcept {
    return id != 0 || !search->inRun || search->limitMayEnd();
}

bool Task::budgetSpent() const noexcept {
    const Search& s = *search;
    // Only a search that runs its stopwatch has a budget: a task driven directly on
    // the calling thread (tests, tools) has none.
    if (!s.timer.running || s.option.ponder) return false;
    // The main task's answer must be a searched move, however short the budget and
    // however late the task got a core: it goes on until its first root move is
    // searched to its end (and a little longer, to finish a cheap first iteration).
    if (id == 0 && !s.limitMayEnd()) return false;
    if (s.timer.time() < s.option.time.budget()) return false;
    stop.store(true, std::memory_order_relaxed);
    return true;
}

void Search::go(const Option& limits, Moves searchMoves) {
    // Set while the tasks run, whichever way the search ends.
    struct RunMark {
        bool& mark;
        explicit RunMark(bool& m) : mark(m) { mark = true; }
        ~RunMark() { mark = false; }
        RunMark(const RunMark&) = delete;
        RunMark& operator=(const RunMark&) = delete;
    } runMark(inRun);
    timer.start();
    ponderhitTaken = false;
    stopTaken = false;
    linesPassed = 0;
    helpersGo.store(false, std::memory_order_relaxed);
    tt->newSearch();
    option = limits;
    reportOwed = false;
    shortfallOwed.reset();
    leftForMemory.store(0, std::memory_order_relaxed);

    // The start depth: a root entry of the table already holds the shallower depths,
    // so the iterations go on from its depth once the main task has a searched answer
    // of its own (Task::iterate first searches depth 1: where the table no longer holds
    // the position's subtrees, the first root move of a deep first iteration may take
    // long, and the answer must not wait for it).
    int first = 1;
    Entry::Data hit;
    if (searchMoves.end == 0 && tt->probe(mainTask->board->key(), hit))
        first = hit.bound() == Bound::exact ? hit.depth() : hit.depth() - 1;
    // Not below 1 (an entry of the quiescence search has depth 0), and not beyond the
    // last depth, so that a search with a depth limit always searches something.
    first = std::max(1, std::min(first, option.depth.last));
    // The root list leads with the table's move, which the depth-1 pass then searches
    // first; an entry whose move is not in the list belongs to another position, and
    // its depth means nothing here.
    if (first > 1 && !leadWith(mainTask->moves, hit.move[0])) first = 1;
    // The table's depth holds one line only. With several lines the others would wait
    // at depth 1 until the whole deep iteration reached them (an analysis of a few
    // seconds would show them so throughout): every depth is searched instead, each
    // cheap while the table still holds the position.
    if (std::min<uint64_t>(option.multiPV, mainTask->moves.end) > 1) first = 1;
    option.depth.first = first;
    // A forced move in a game needs no more than the table's iteration.
    if (option.gameMode && mainTask->moves.end == 1) option.depth.last = first;

    size_t launched = 0;
    released.store(false, std::memory_order_relaxed);
    searching.store(0, std::memory_order_relaxed);
    // A task whose launch failed after its thread started (a log line, say) counts as
    // launched: its thread must be stopped and joined like the others.
    const auto countStarted = [&] {
        while (launched < task.size() && task[launched]->thread.joinable()) ++launched;
    };
    try {
        for (; launched < task.size(); ++launched) task[launched]->go(searchMoves);
    } catch (const std::system_error&) {
        // No thread for this task (a memory limit, the system's thread limit): the
        // search goes on with the tasks that have one.
        countStarted();
    } catch (const std::bad_alloc&) {
        countStarted();
    } catch (...) {
        countStarted();
        release();
        finish(launched);
        throw;
    }
    reportThreads(launched);
    release();
    if (launched == 0) {
        // Not even the main task has a thread: it searches on this one and looks at
        // the input and the clock itself.
        inlineMain = true;
        searching.fetch_add(1, std::memory_order_relaxed);
        mainTask->stop.store(false, std::memory_order_release);
        mainTask->run(taskBody);
        inlineMain = false;
        finish(1);
        afterSearch();
        return;
    }
    try {
        for (;;) {
            // The count is read before the look, so that nothing that happens after the
            // look can be slept through.
            const uint64_t seen = message ? message->events() : 0;
            if (!keepSearching()) break;
            const auto wait = nextLook();
            if (message) message->waitForEvent(seen, wait);
            else std::this_thread::sleep_for(wait);
        }
    } catch (...) {
        // No task may outlive its search.
        finish(launched);
        throw;
    }
    finish(launched);
    afterSearch();
}

void Search::afterSearch() {
    // The threads are gone and their memory with them: what the search could not say
    // for lack of memory is said now.
    if (reportOwed) toUCI();
    if (shortfallOwed) {
        const size_t running = *shortfallOwed;
        shortfallOwed.reset();
        threadShortfallReported = false;
        reportThreads(running);
    }
    const int left = leftForMemory.load(std::memory_order_relaxed);
    if (left == 0 || threadShortfallReported || !message) return;
    threadShortfallReported = true;
    try {
        message->send("info error not enough memory for ", left, " of ", task.size(),
                      " search threads; they left the search before its end");
    } catch (const std::bad_alloc&) {
        threadShortfallReported = false;  // said at a later search
    }
}

void Search::reportThreads(size_t running) {
    // Said once for the task count set, at the first search that falls short.
    if (running == task.size() || threadShortfallReported) return;
    threadShortfallReported = true;
    if (!message) return;
    try {
        if (running == 0)
            message->send("info error no search thread could start (", task.size(),
                          " wanted); the search runs on the engine's own thread");
        else
            message->send("info error only ", running, " of ", task.size(),
                          " search threads could start; the search runs on ", running);
    } catch (const std::bad_alloc&) {
        // The threads that started hold the memory the line needs: it is said once
        // they are gone.
        shortfallOwed = running;
    }
}

std::chrono::nanoseconds Search::nextLook() const {
    std::chrono::nanoseconds wait = pollInterval;
    if (!option.ponder) {
        // The end of the budget. Once it is spent, the polling only waits for the main
        // task's first iteration, whose end wakes it.
        const double left = option.time.budget() - timer.time();
        if (left > 0 && left < 1e-3) wait = std::chrono::nanoseconds(static_cast<int64_t>(left * 1e9));
    }
    return wait;
}

void Search::release() {
    released.store(true, std::memory_order_release);
    released.notify_all();
}

void Search::openHelpers() {
    if (helpersGo.load(std::memory_order_relaxed)) return;
    helpersGo.store(true, std::memory_order_release);
    helpersGo.notify_all();
}

bool Search::limitMayEnd() const {
    const Task& main = *mainTask;
    const int start = option.depth.first;
    if (main.depthDone.load() >= start) return true;
    const int searched = main.searchedDepth.load();
    if (searched == 0) return false;
    // Started from the table's depth, one root move searched at that depth (most often
    // the table's move, found again at little cost) is answer enough.
    if (start > 1 && searched >= start) return true;
    return main.nodes.load() >= firstIterationNodes;
}

void Search::finish(size_t count) {
    count = std::min(count, task.size());
    // Every task hears the end at once, before any join: stopped one at a time, the
    // tasks not yet told would go on searching and take the cores from the one being
    // joined, which with more tasks than cores delays the answer by seconds.
    for (size_t i = 0; i < count; ++i) task[i]->stop.store(true, std::memory_order_release);
    openHelpers();
    for (int left = searching.load(std::memory_order_acquire); left > 0;
         left = searching.load(std::memory_order_acquire))
        searching.wait(left, std::memory_order_acquire);
    std::exception_ptr error;
    for (size_t i = 0; i < count; ++i) {
        Task& t = *task[i];
        if (t.thread.joinable()) t.thread.join();
        t.thread = std::thread();
        if (message) message->log<'#'>("smp> task[", t.id, "] terminated");
        if (!error && t.error) error = t.error;
        t.error = nullptr;
    }
    timer.stop();
    if (error) std::rethrow_exception(error);
}

bool Search::inputKeepsSearching() {
    return !(message && listener.requestOf) || hearInput();
}

bool Search::keepSearching() {
    if (!inputKeepsSearching()) return false;
    if (!option.ponder) {
        // A spent budget ends the search once the main task has an answer it searched
        // (it ends by itself then at its next look at the clock). No bound of wall time
        // overrides that: on a busy machine the task may wait long for a core, and the
        // answer waits for every task anyway. A budget that is not a number counts as
        // spent.
        if (!(timer.time() < option.time.budget()) && limitMayEnd()) return false;
    }
    // The node limit waits for the same searched answer as the clock.
    if (nodes() >= option.nodes.limit && limitMayEnd()) return false;
    return !mainTask->stopped();
}

bool Search::hearInput() {
    // Each queued line is read by the listener's rule, oldest first. A line that asks
    // nothing of the search stays queued for the command loop and is not read again;
    // the lines the search acts on are taken out, except a request to quit and the end
    // of the input, which the loop must see as well. Reading stops at the first line
    // that ends the search: what follows it belongs to the loop.
    Request ending = Request::none;
    for (;;) {
        Request request = Request::none;
        const size_t at = message->find(linesPassed, [&](const std::string* line) {
            request = listener.requestOf(line);
            return request != Request::none;
        });
        linesPassed = at;
        if (request == Request::none) break;
        if (request == Request::ready) {
            try {
                message->send(listener.readyAnswer);
                message->takeIf(at, anyLine);
            } catch (const std::bad_alloc&) {
                ++linesPassed;  // no memory for the answer now: the command loop gives it
            }
        } else if (request == Request::ponderhit) {
            if (option.ponder) {
                takePonderhit();
                message->takeIf(at, anyLine);
            } else {
                ++linesPassed;  // not pondering: the line means nothing to this search
            }
        } else if (request == Request::stop || listener.quitEnds) {
            ending = request;
            break;
        } else {
            ++linesPassed;  // a request to quit behind a job that runs to its end
        }
    }
    // A reader that failed queued no line for the end of its input.
    if (ending == Request::none && listener.quitEnds && message->readerStopped()) ending = Request::quit;
    if (ending == Request::none) return true;
    // The answer should be a searched move: while the main task has searched no root
    // move to its end, the request waits a little for one. But a stop or a quit is
    // never held for long, whatever the position: past the wait the answer is the first
    // move of the ordered root list (the table's move when it has one), and the report
    // says that no root move was searched.
    if (!answerSearched() && !mainTask->stop.load(std::memory_order_acquire) &&
        mainTask->nodes.load() < unsearchedStopNodes)
        return true;
    if (ending == Request::stop) {
        message->takeIf(linesPassed, anyLine);
        stopTaken = true;
    }
    return false;
}

void Search::takePonderhit() {
    // The move pondered on was played: from now on the search is a timed one, with the
    // time spent so far added to its budgets.
    option.ponder = false;
    ponderhitTaken = true;
    ponderhitStamp = Chrono::now();
    const double elapsed = timer.time(), max = option.time.max;
    ponderhitAt = elapsed;
    char note[128];
    std::snprintf(note, sizeof note, "ponderhit> time: %.3f ; timeMax: %.3f \u2b62 %.3f", elapsed, max,
                  elapsed + max);
    message->log<'#'>(note);
    option.time.max = option.time.max + timer.time();
    option.time.extra = option.time.extra + timer.time();
}

}  // namespace kovalt
