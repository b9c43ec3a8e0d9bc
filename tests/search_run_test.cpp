// One search run on its threads: launch, polling, the limits, the lines that reach a
// running search through the channel's queue, and the stop and join. The tests fill
// the queue themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <limits>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "board/board.hpp"
#include "runner_helpers.hpp"
#include "slowdown.hpp"
#include "search/run.hpp"
#include "search/search.hpp"
#include "uci/command.hpp"
#include "util/message.hpp"

using namespace kovalt;
using namespace kovalt::testing;
using namespace std::chrono_literals;

// Memory that cannot be had on the threads that set this: every allocation there
// fails, as it does when the search's threads have taken the last of the address space.
static thread_local bool refuseMemory = false;

// The allocator of this test program: the system's, except on a thread that refuses
// memory.
void* operator new(std::size_t size) {
    if (refuseMemory) throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
// The compiler cannot see that the blocks these free came from the new above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr double never = std::numeric_limits<double>::infinity();

struct SearchBed {
    FILE* out = std::tmpfile();
    Message message{"run", 1, out};
    TranspositionTable table;
    Search search;
    Board board;

    explicit SearchBed(size_t tasks) {
        search.tt = &table;
        search.message = &message;
        search.listener = engineListener();
        table.resize(uint64_t(4) << 20);
        table.clear();
        search.setTaskCount(tasks);
        place(Board::startFen);
    }
    ~SearchBed() {
        message.logOff();
        std::fclose(out);
    }

    void place(std::string_view fen) {
        board.set(fen);
        for (auto& t : search.task) t->position(board);
    }

    static Option limits(int depth = Option::maxDepth, double max = never,
                         uint64_t nodes = Option::noNodeLimit) {
        Option o;
        o.time.max = max;
        o.time.extra = max;
        o.nodes.limit = nodes;
        o.depth.last = depth;
        o.multiPV = 1;
        o.cpu.count = 8;
        o.sendInfo = true;
        return o;
    }

    // Runs the search on a thread of its own, so that the test can feed the queue.
    std::future<void> start(const Option& o, Moves moves = Moves{}) {
        return std::async(std::launch::async, [this, o, moves] { search.go(o, moves); });
    }

    // Everything written so far. Read by position, never by moving the stream's own:
    // the search writes on through it meanwhile, and a line written after a rewind
    // would land on the lines before it.
    std::string output() {
        std::fflush(out);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::pread(::fileno(out), buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

    bool allJoined() const {
        for (const auto& t : search.task)
            if (t->thread.joinable() || !t->stopped()) return false;
        return true;
    }
};

// Whether the search ends within the time; one that does not is stopped so that the
// test can go on.
bool endsWithin(std::future<void>& run, SearchBed& r, std::chrono::milliseconds timeout) {
    if (run.wait_for(slowdown * timeout) == std::future_status::ready) return true;
    r.message.clear();
    r.message.push("stop");
    run.wait();
    return false;
}

template <class Test>
bool within(std::chrono::milliseconds timeout, Test test) {
    const auto deadline = std::chrono::steady_clock::now() + slowdown * timeout;
    while (!test()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class SearchRunTasks : public ::testing::TestWithParam<size_t> {};

// Whether the main task's answer is a root move searched to its end: the first line
// holds it, and the root list leads with it.
bool answersASearchedMove(const Search& search) {
    const Task& main = *search.mainTask;
    return main.searchedDepth.load() > 0 && main.info.pv[0].n > 0 && main.moves.end > 0 &&
           main.info.pv[0].move[0] == main.moves.item[0].move;
}

}  // namespace

TEST_P(SearchRunTasks, ThreadDepthLimit) {
    SearchBed r(GetParam());
    r.search.go(SearchBed::limits(4), Moves{});
    EXPECT_TRUE(r.allJoined());
    EXPECT_EQ(r.search.mainTask->info.depth[0], 4);
    EXPECT_TRUE(r.board.isLegal(r.search.mainTask->moves.item[0].move));
    EXPECT_FALSE(r.search.timer.running);
}

TEST_P(SearchRunTasks, ThreadNodeLimit) {
    SearchBed r(GetParam());
    constexpr uint64_t limit = 20000;
    r.search.go(SearchBed::limits(Option::maxDepth, never, limit), Moves{});
    EXPECT_TRUE(r.allJoined());
    EXPECT_GE(r.search.nodes(), limit);
}

TEST_P(SearchRunTasks, ThreadTimeLimit) {
    SearchBed r(GetParam());
    r.search.go(SearchBed::limits(Option::maxDepth, 0.1), Moves{});
    EXPECT_TRUE(r.allJoined());
    EXPECT_LT(r.search.timer.time(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Tasks, SearchRunTasks, ::testing::Values(1, 2, 4));

TEST(SearchRun, ThreadEightAndSixtyFourTasks) {
    for (const size_t n : {8, 64}) {
        SearchBed r(n);
        r.search.go(SearchBed::limits(2), Moves{});
        EXPECT_TRUE(r.allJoined()) << n;
        EXPECT_EQ(r.search.mainTask->info.depth[0], 2) << n;
    }
}

TEST(SearchRun, ThreadManyShortSearches) {
    SearchBed r(2);
    for (int i = 0; i < 60; ++i) {
        r.search.go(SearchBed::limits(1 + i % 3, never, 2000), Moves{});
        ASSERT_TRUE(r.allJoined()) << i;
    }
}

TEST(SearchRun, ThreadOneLegalMoveGivesOneIteration) {
    SearchBed r(2);
    r.place("k7/8/8/8/8/8/1r6/K7 w - - 0 1");  // only Kxb2
    ASSERT_EQ(r.search.mainTask->moves.end, 1u);
    Option o = SearchBed::limits();
    o.gameMode = true;
    o.time.max = o.time.extra = 10.0;
    r.search.go(o, Moves{});
    EXPECT_EQ(r.search.option.depth.last, r.search.option.depth.first);
    EXPECT_EQ(r.search.mainTask->moves.item[0].move, toMove(Square::a1, Square::b2));
}

TEST(SearchRun, ThreadStartDepthFromTheTable) {
    struct Case {
        Bound bound;
        int depth;
        int first;
    };
    for (const Case c : {Case{Bound::exact, 12, 12}, Case{Bound::lower, 12, 11}, Case{Bound::upper, 0, 1}}) {
        SearchBed r(1);
        r.table.store(r.board.key(), 0, 10, 10, c.bound, c.depth, false, toMove(Square::e2, Square::e4));
        r.search.go(SearchBed::limits(Option::maxDepth, never, 1), Moves{});
        EXPECT_EQ(r.search.option.depth.first, c.first) << c.depth;
    }
    SearchBed miss(1);
    miss.search.go(SearchBed::limits(Option::maxDepth, never, 1), Moves{});
    EXPECT_EQ(miss.search.option.depth.first, 1);
    // The start never passes the depth limit.
    SearchBed limited(1);
    limited.table.store(limited.board.key(), 0, 10, 10, Bound::exact, 12, false, toMove(Square::e2, Square::e4));
    limited.search.go(SearchBed::limits(3), Moves{});
    EXPECT_EQ(limited.search.option.depth.first, 3);
    EXPECT_EQ(limited.search.mainTask->info.depth[0], 3);
}

TEST(SearchRun, ThreadSearchmovesStartAtDepthOneOnEveryTask) {
    SearchBed r(3);
    r.table.store(r.board.key(), 0, 10, 10, Bound::exact, 12, false, toMove(Square::e2, Square::e4));
    Moves moves;
    moves.item[moves.end++] = {toMove(Square::b1, Square::c3), 0};
    moves.item[moves.end++] = {toMove(Square::g2, Square::g3), 0};
    r.search.go(SearchBed::limits(3), moves);
    EXPECT_EQ(r.search.option.depth.first, 1);
    for (const auto& t : r.search.task) {
        ASSERT_EQ(t->moves.end, 2u);
        const std::set<Move> root{Move(t->moves.item[0].move), Move(t->moves.item[1].move)};
        EXPECT_EQ(root, (std::set<Move>{Move(moves.item[0].move), Move(moves.item[1].move)}));
    }
}

TEST(SearchRun, ThreadIsreadyIsAnsweredAndStopEndsTheSearch) {
    SearchBed r(2);
    auto run = r.start(SearchBed::limits());
    r.message.push("isready");
    EXPECT_TRUE(within(1000ms, [&] { return r.message.empty(); }));
    EXPECT_EQ(run.wait_for(50ms), std::future_status::timeout);
    r.message.push("stop");
    ASSERT_TRUE(endsWithin(run, r, 2000ms));
    // The stop is the search's own: taken, and told to the front end.
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(r.search.stopTaken);
    EXPECT_NE(r.output().find("readyok\n"), std::string::npos);
    EXPECT_TRUE(r.allJoined());
}

TEST(SearchRun, ThreadPonderhitTurnsAPonderSearchIntoATimedOne) {
    SearchBed r(2);
    Option o = SearchBed::limits(Option::maxDepth, 0.2);
    o.ponder = true;
    auto run = r.start(o);
    EXPECT_EQ(run.wait_for(400ms), std::future_status::timeout);  // pondering ignores the budget
    r.message.push("ponderhit");
    ASSERT_TRUE(endsWithin(run, r, 5000ms));
    EXPECT_FALSE(r.search.option.ponder);
    // The time spent pondering is added to the budget. The search clock may start a
    // little after the test's own wait began on a loaded machine, so only ask for a
    // clear gain over the 0.2 s budget, not for the whole 0.4 s.
    EXPECT_GT(r.search.option.time.max.load(), 0.3);
    EXPECT_TRUE(r.search.ponderhitTaken);
    EXPECT_TRUE(r.message.empty());
}

// Lines that ask nothing of a search stay queued, in order, for the command loop; the
// requests behind them are heard, whichever way the loop would read them.
TEST(SearchRun, ThreadRequestsBehindOtherLinesAreHeard) {
    const std::vector<std::string> others{"", "# note", "debug on", "hello", "setoption name Hash value 16",
                                          "position startpos", "ucinewgame", "go depth 3", "perft -d 2"};
    for (const std::string stop : {"stop", "stop ", " stop"}) {
        SearchBed r(2);
        auto run = r.start(SearchBed::limits());
        for (const std::string& line : others) r.message.push(line);
        r.message.push("isready");
        r.message.push(stop);
        r.message.push("uci");  // behind the stop: the loop's, answered by nobody here
        ASSERT_TRUE(endsWithin(run, r, 2000ms)) << stop;
        EXPECT_TRUE(r.search.stopTaken);
        EXPECT_NE(r.output().find("readyok\n"), std::string::npos) << stop;
        std::vector<std::string> left;
        while (!r.message.empty()) left.push_back(r.message.peek());
        std::vector<std::string> expected = others;
        expected.push_back("uci");
        EXPECT_EQ(left, expected) << stop;
    }
}

TEST(SearchRun, ThreadIsreadyAndStopBehindAHandledPonderhit) {
    SearchBed r(2);
    Option o = SearchBed::limits();  // no budget: after the ponderhit only a stop ends it
    o.ponder = true;
    auto run = r.start(o);
    r.message.push("hello");
    r.message.push("ponderhit");
    EXPECT_TRUE(within(1000ms, [&] { return !r.search.option.ponder; }));
    r.message.push("");
    r.message.push("isready");
    EXPECT_TRUE(within(2000ms, [&] { return r.output().find("readyok\n") != std::string::npos; }));
    r.message.push("stop");
    ASSERT_TRUE(endsWithin(run, r, 2000ms));
    EXPECT_TRUE(r.search.ponderhitTaken);
    EXPECT_TRUE(r.search.stopTaken);
    EXPECT_EQ(r.message.peek(), "hello");
    EXPECT_EQ(r.message.peek(), "");
    EXPECT_TRUE(r.message.empty());
}

// A "ponderhit" outside pondering, or a second one, means nothing to the search and
// hides nothing behind it.
TEST(SearchRun, ThreadAStrayPonderhitHidesNothing) {
    for (const bool ponder : {false, true}) {
        SearchBed r(1);
        Option o = SearchBed::limits();
        o.ponder = ponder;
        auto run = r.start(o);
        r.message.push("ponderhit");
        r.message.push("ponderhit");
        r.message.push("isready");
        EXPECT_TRUE(within(2000ms, [&] { return r.output().find("readyok\n") != std::string::npos; })) << ponder;
        r.message.push("stop");
        ASSERT_TRUE(endsWithin(run, r, 2000ms)) << ponder;
        EXPECT_TRUE(r.search.stopTaken);
        EXPECT_EQ(r.search.ponderhitTaken, ponder);
        // What the search did not act on waits for the loop.
        EXPECT_TRUE(r.message.has("ponderhit", 0));
        EXPECT_EQ(r.message.has("ponderhit", 1), !ponder);
    }
}

// "quit" and the end of the input end any search, and stay queued for the loop; the
// answer is still a searched move (a root move searched to its end, not necessarily a
// whole iteration).
TEST(SearchRun, ThreadQuitEndsAnySearchAfterASearchedRootMove) {
    for (const bool ponder : {false, true}) {
        for (const uint64_t nodes : {Option::noNodeLimit, uint64_t(1) << 40}) {
            SearchBed r(2);
            Option o = SearchBed::limits(Option::maxDepth, ponder ? never : 3600.0, nodes);
            o.ponder = ponder;
            r.message.push("hello");
            r.message.push("quit");
            auto run = r.start(o);
            ASSERT_TRUE(endsWithin(run, r, 2000ms)) << ponder;
            EXPECT_TRUE(answersASearchedMove(r.search)) << ponder;
            EXPECT_TRUE(r.message.has("hello", 0));
            EXPECT_TRUE(r.message.has("quit", 1));
        }
    }
}

// A job that runs to its end (the bench) hears only "stop".
TEST(SearchRun, ThreadWithoutQuitOnlyAStopEnds) {
    SearchBed r(1);
    r.search.listener.quitEnds = false;
    r.message.push("quit");
    r.search.go(SearchBed::limits(5), Moves{});
    EXPECT_EQ(r.search.mainTask->info.depth[0], 5);
    EXPECT_TRUE(r.message.has("quit", 0));
    auto run = r.start(SearchBed::limits());
    r.message.push("stop");
    ASSERT_TRUE(endsWithin(run, r, 2000ms));
    EXPECT_TRUE(r.search.stopTaken);
}

TEST(SearchRun, ThreadEndOfInputEndsAnySearch) {
    for (const bool ponder : {false, true}) {
        SearchBed r(2);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        r.message.daemon(fds[0]);
        Option o = SearchBed::limits(Option::maxDepth, ponder ? never : 3600.0);
        o.ponder = ponder;
        ASSERT_EQ(::write(fds[1], "hello\n", 6), 6);
        auto run = r.start(o);
        ::close(fds[1]);
        ASSERT_TRUE(endsWithin(run, r, 2000ms)) << ponder;
        EXPECT_TRUE(answersASearchedMove(r.search)) << ponder;
        EXPECT_TRUE(within(1000ms, [&] { return r.message.readerStopped(); }));
        EXPECT_EQ(r.message.peek(), "hello");
    }
}

TEST(SearchRun, ThreadAFailedTaskReachesTheCallerWithEveryThreadJoined) {
    SearchBed r(4);
    const TaskBody saved = taskBody;
    taskBody = [](Task& task) {
        if (task.id == 2) throw std::runtime_error("task two failed");
        task.iterate();
    };
    auto run = r.start(SearchBed::limits());
    const bool ended = endsWithin(run, r, 3000ms);
    taskBody = saved;
    ASSERT_TRUE(ended);
    EXPECT_THROW(run.get(), std::runtime_error);
    EXPECT_TRUE(r.allJoined());
    EXPECT_FALSE(r.search.timer.running);
    // The next search runs as usual.
    r.search.go(SearchBed::limits(2), Moves{});
    EXPECT_EQ(r.search.mainTask->info.depth[0], 2);
}

// Tasks from this id on get no thread, as under a memory limit.
std::atomic<int> firstRefusedTask{0};

std::thread refusingLaunch(Task& task, TaskBody body) {
    if (task.id >= firstRefusedTask.load()) throw std::system_error(EAGAIN, std::generic_category());
    return std::thread([&task, body] { task.run(body); });
}

size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Threads that cannot start cost nothing but their share of the search: it runs on
// the tasks that have one, or on the calling thread when not even the main task has
// one, answers a searched move, and says once how many threads run.
TEST(SearchRun, ThreadTasksWithoutAThreadAreLeftOut) {
    struct Case {
        int refusedFrom;
        const char* note;
    };
    for (const Case c : {Case{2, "only 2 of 4 search threads could start; the search runs on 2"},
                         Case{0, "no search thread could start (4 wanted)"}}) {
        SearchBed r(4);
        firstRefusedTask = c.refusedFrom;
        const TaskLaunch saved = taskLaunch;
        taskLaunch = refusingLaunch;
        for (int search = 0; search < 3; ++search) {
            r.search.go(SearchBed::limits(4), Moves{});
            EXPECT_EQ(r.search.mainTask->depthDone.load(), 4) << c.note;
            EXPECT_EQ(r.search.mainTask->info.depth[0], 4) << c.note;
            EXPECT_NE(r.search.mainTask->moves.item[0].move, 0) << c.note;
        }
        // A search without a depth limit still hears "isready" and "stop".
        auto run = r.start(SearchBed::limits());
        r.message.push("isready");
        r.message.push("stop");
        const bool ended = endsWithin(run, r, 10000ms);
        taskLaunch = saved;
        ASSERT_TRUE(ended) << c.note;
        run.get();
        EXPECT_TRUE(r.allJoined()) << c.note;
        EXPECT_TRUE(r.search.stopTaken) << c.note;
        const std::string out = r.output();
        EXPECT_EQ(countOf(out, c.note), 1u) << out;
        EXPECT_EQ(countOf(out, "readyok"), 1u) << c.note;
        // With every thread back, the search runs whole again and says nothing.
        r.search.go(SearchBed::limits(2), Moves{});
        EXPECT_EQ(r.search.mainTask->info.depth[0], 2);
        EXPECT_EQ(countOf(r.output(), "could start"), 1u);
    }
}

// Memory runs short inside the search: the main task cannot make its reports, or the
// helpers run out and leave. The search still ends with the main task's searched
// answer, its report comes once the threads are gone, and the helpers' leaving is said
// once; nothing fails.
TEST(SearchRun, ThreadMemoryThatRunsShortInsideTheSearchFailsNothing) {
    struct Case {
        TaskBody body;
        bool finalOnly;    // the only report of each search is its final one
        const char* note;  // said once, nullptr for nothing
    };
    const Case cases[] = {
        {[](Task& task) {
             refuseMemory = task.id == 0;
             task.iterate();
             refuseMemory = false;
         },
         true, nullptr},
        {[](Task& task) {
             if (task.id != 0) throw std::bad_alloc();
             task.iterate();
         },
         false, "not enough memory for 3 of 4 search threads; they left the search before its end"},
    };
    for (const Case& c : cases) {
        SearchBed r(4);
        const TaskBody saved = taskBody;
        taskBody = c.body;
        for (int search = 0; search < 2; ++search) r.search.go(SearchBed::limits(4), Moves{});
        taskBody = saved;
        EXPECT_EQ(r.search.mainTask->depthDone.load(), 4);
        EXPECT_NE(r.search.mainTask->moves.item[0].move, 0);
        EXPECT_TRUE(r.allJoined());
        const std::string out = r.output();
        // Each search's last report is that of depth 4 (the second search goes on from
        // there, the table's depth, after its own depth 1).
        EXPECT_EQ(countOf(out, "info depth 4 "), 2u) << out;
        EXPECT_EQ(countOf(out, "info depth 1 "), c.finalOnly ? 0u : 2u) << out;
        EXPECT_EQ(countOf(out, "info depth 2 "), c.finalOnly ? 0u : 1u) << out;
        EXPECT_EQ(countOf(out, "info error"), c.note ? 1u : 0u) << out;
        if (c.note) {
            EXPECT_EQ(countOf(out, c.note), 1u) << out;
        }
    }
}

// Filled by the body below: for each task, whether every other task's stop flag was
// already up when the task saw its own.
std::atomic<int> tasksThatSawAllStopped{0};

TEST(SearchRun, ThreadEveryTaskIsToldTheEndAtOnce) {
    SearchBed r(4);
    const TaskBody saved = taskBody;
    tasksThatSawAllStopped = 0;
    // Tasks that only wait for the end of the search, as a task does that has no core;
    // the main task has its answer, so the budget can end the search.
    taskBody = [](Task& task) {
        if (task.id == 0) task.depthDone = 1;
        while (!task.stop.load(std::memory_order_acquire)) std::this_thread::sleep_for(1ms);
        bool all = true;
        for (const auto& t : task.search->task) all = all && t->stop.load(std::memory_order_acquire);
        if (all) ++tasksThatSawAllStopped;
    };
    auto run = r.start(SearchBed::limits(Option::maxDepth, 0.05));
    const bool ended = endsWithin(run, r, 3000ms);
    taskBody = saved;
    ASSERT_TRUE(ended);
    run.get();
    EXPECT_EQ(tasksThatSawAllStopped.load(), 4);
    EXPECT_TRUE(r.allJoined());
}

TEST(SearchRun, ThreadATaskSeesTheSpentBudgetItself) {
    SearchBed r(2);
    Task& helper = *r.search.task[1];
    r.search.option = SearchBed::limits(Option::maxDepth, 0.0);
    helper.stop = false;
    // Without a running stopwatch there is no budget (a task driven directly).
    EXPECT_FALSE(helper.stopped());
    r.search.timer.start();
    r.search.option.ponder = true;  // a ponder search has no budget yet
    EXPECT_FALSE(helper.stopped());
    r.search.option.ponder = false;
    // The clock is read only every clockCheckNodes nodes...
    helper.nodes = 1;
    EXPECT_FALSE(helper.stopped());
    // ... and once the task has seen the budget spent its flag stays up.
    helper.nodes = Task::clockCheckNodes;
    EXPECT_TRUE(helper.stopped());
    helper.nodes = Task::clockCheckNodes + 1;
    EXPECT_TRUE(helper.stopped());
    EXPECT_TRUE(helper.stop.load());
    // A budget still running leaves the task searching.
    helper.stop = false;
    r.search.option.time.max = 1000.0;
    helper.nodes = 0;
    EXPECT_FALSE(helper.stopped());
    r.search.timer.stop();
}

TEST(SearchRun, ThreadTaskCountUpAndDown) {
    SearchBed r(1);
    for (const size_t n : {size_t(6), size_t(1), size_t(3), size_t(2)}) {
        r.search.setTaskCount(n);
        for (size_t i = 0; i < n; ++i) r.search.task[i]->clone(&r.search, static_cast<uint32_t>(i));
        r.place(Board::startFen);
        r.search.go(SearchBed::limits(3), Moves{});
        ASSERT_EQ(r.search.task.size(), n);
        EXPECT_TRUE(r.allJoined()) << n;
        EXPECT_EQ(r.search.mainTask->info.depth[0], 3) << n;
        EXPECT_TRUE(r.board.isLegal(r.search.mainTask->moves.item[0].move)) << n;
    }
}

TEST(SearchRun, TaskCpuPlacement) {
    struct Case {
        int id, count, offset, step;
        int64_t cpu;
        bool placed;
    };
    const Case cases[] = {
        {0, 4, 0, 2, 0, true},  {1, 4, 0, 2, 2, true},
        {2, 4, 0, 2, 1, true},  {3, 4, 0, 2, 3, true},
        {5, 0, 1, 1, 6, false},  // no CPU count: nothing divides by it
        {3, 8, 2147483647, 2147483647, 2147483647LL * 4 % 8 + (2147483647LL * 4 / 8) % 2147483647, false},
        {1, 8, -20, 1, -19, false},
    };
    for (const Case& c : cases) {
        const int64_t cpu = taskCpu(c.id, c.count, c.offset, c.step);
        EXPECT_EQ(cpu, c.cpu) << c.id << " " << c.count << " " << c.offset << " " << c.step;
        EXPECT_EQ(placeable(cpu, c.count), c.placed) << c.id;
    }
}

TEST(SearchRun, ThreadAffinityStepZeroPlacesNothing) {
    TempDir dir;
    const auto home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const int step : {0, 1}) {
        SearchBed r(3);
        r.message.logOn();
        Option o = SearchBed::limits(2);
        o.cpu.affinity = CPUAffinity{0, step};
        r.search.go(o, Moves{});
        r.message.logOff();
        const std::string log = readFile("run-" + std::to_string(::getpid()) + ".log");
        size_t placed = 0;
        for (size_t at = 0; (at = log.find("associated to cpu", at)) != std::string::npos; ++at) ++placed;
        EXPECT_EQ(placed, step == 0 ? 0u : 3u);
        EXPECT_NE(log.find("smp> task[2] terminated"), std::string::npos);
    }
    std::filesystem::current_path(home);
}
