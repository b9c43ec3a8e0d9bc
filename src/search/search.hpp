#pragma once
// The search service and its records: one Search held by the front end, one Task per
// search thread, the limits of a search (Option) and each task's results (Info).
//
// Threads: every task searches on a thread of its own; the front end's thread polls.
// What several threads touch during a search is atomic: the table entries (table.hpp),
// each task's stop flag and node counter, and the parts of Option that the polling
// thread and the main task change (time budget, ponder flag). Everything else a task
// touches is its own, and the front end reads it only after the threads are joined.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "search/table.hpp"
#include "util/util.hpp"

namespace kovalt {

class Eval;
class Message;
struct Search;

// A value that one thread writes while others read it: an atomic with relaxed order
// that copies like a plain value (copies happen only while no search runs).
template <class T>
class Relaxed {
public:
    Relaxed(T value = T{}) noexcept : v(value) {}
    Relaxed(const Relaxed& o) noexcept : v(o.load()) {}
    Relaxed& operator=(const Relaxed& o) noexcept {
        store(o.load());
        return *this;
    }
    Relaxed& operator=(T value) noexcept {
        store(value);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return v.load(std::memory_order_relaxed); }
    void store(T value) noexcept { v.store(value, std::memory_order_relaxed); }
    // For read-modify-write operations (fetch_add and the like).
    std::atomic<T>& atomic() noexcept { return v; }

private:
    std::atomic<T> v;
};

// CPU placement of the search threads: step 0 places nothing.
struct CPUAffinity {
    int offset = 0;
    int step = 0;
};

// The limits and switches of one search, built by the front end.
struct Option {
    static constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    static constexpr uint64_t noNodeLimit = std::numeric_limits<uint64_t>::max();
    static constexpr int maxDepth = 127;  // Depth.last = maxDepth: no depth limit

    // Seconds. Two threads change the budget during a search: the polling thread adds
    // the pondering time to max and extra on "ponderhit", and the main task switches
    // to the longer budget after a late fail low. The main task never writes max or
    // extra; it only raises `extended`, so neither thread can lose the other's update.
    struct Time {
        Relaxed<double> max{notANumber};    // the move's time budget
        Relaxed<double> extra{notANumber};  // the longer budget the main task may take
        Relaxed<bool> extended{false};      // the main task has taken `extra`
        // The budget in force.
        double budget() const noexcept { return extended ? extra.load() : max.load(); }
    } time;
    struct Nodes {
        uint64_t limit = 0;  // all tasks together; noNodeLimit for none
    } nodes;
    struct Depth {
        // Overwritten by Search::go: the depth the table's root entry lets the search
        // go on from (1 without one). The main task searches depth 1 before it, so
        // that its answer is a move of its own search however little time there is.
        int first = 0;
        int last = 0;   // maxDepth: no limit
    } depth;
    struct Score {
        int value = 0;  // initial score of line 0
    } score;
    struct Mate {
        // "go mate": the search ends once line 0 mates in this many moves or fewer; a
        // longer mate, or one against the side to move, does not end it. 0: no such aim.
        int moves = 0;
    } mate;
    struct CPU {
        int count = 0;
        CPUAffinity affinity;
    } cpu;
    int multiPV = 0;
    bool gameMode = false;
    Relaxed<bool> ponder{false};  // cleared by "ponderhit" on the polling thread
    bool sendInfo = false;        // false: the info lines are only logged
};

// The longest mate a "go mate" may ask for: its 2n - 1 plies fit the depth limit.
inline constexpr int maxMateMoves = (Option::maxDepth + 1) / 2;

// A task's results, one line per principal variation, best first.
struct Info {
    static constexpr int maxLines = 256;

    Line pv[maxLines];
    uint64_t nodes = 0;                      // Task::nodes when it last finished a root move
    double time = Option::notANumber;        // Search::timer at that moment
    int score[maxLines] = {};
    // What each score says of the line's true score: exact, or only a lower bound (the
    // line's move failed high, at or above the window) or an upper bound (its first
    // move failed low, at or below it). Bound::none, as reset, reads as no mark.
    Bound bound[maxLines] = {};
    int depth[maxLines] = {};                // the depth each line was last searched to
    int seldepth[maxLines] = {};
    int multiPV = 0;                         // lines in use

    // Records line i; a later line that starts with the same move is dropped.
    void store(int i, int value, Bound valueBound, int lineDepth, int lineSeldepth, const Line& line);
    // Exchanges two lines whole.
    void swapLines(int i, int j);
    // Copies the lines in use, and their count, from another record.
    void takeLines(const Info& from);
    // Keeps lines 0 .. kept - 1 and fills the lines after them with those of `earlier`,
    // in its order, leaving out each line whose first move leads a kept line; lines
    // left over are emptied.
    void restoreLines(const Info& earlier, int kept);
    // The UCI info lines of lines 0 .. multiPV - 1, joined by '\n', no final line feed.
    std::string toUCI(const TranspositionTable& table, uint64_t nodeCount) const;
    // The same for the first `count` lines only.
    std::string toUCI(const TranspositionTable& table, uint64_t nodeCount, int count) const;
    // The first `kept` lines, then those of `earlier` in its order, leaving out each
    // line whose first move leads a kept line, up to the lines in use: a report within
    // a depth. The lines below the one being searched are shown as the depth before
    // left them, never as a move that the search of the line above moved on from: such
    // a move's score came from another window, and it could stand above the line's new
    // best at the same depth.
    std::string toUCI(const TranspositionTable& table, uint64_t nodeCount, int kept, const Info& earlier) const;
    // The leading lines that hold a move: all lines in use once an iteration has been
    // completed; fewer, or none, when the first iteration was stopped before it had
    // searched every line to its end (the first line then holds the best move so far,
    // if one root move was searched to its end).
    int searchedLines() const;
    // The report when no root move has been searched: time and nodes and a note, with
    // no score and no line, since there is none to give.
    std::string unsearchedToUCI(uint64_t nodeCount) const;

private:
    int linesInUse() const { return multiPV < maxLines ? multiPV : maxLines; }
    // The time of the report in seconds: 0 while the clock of a task that has not
    // finished a root move yet still reads NaN.
    double seconds() const { return std::isnan(time) || time < 0 ? 0.0 : time; }
    std::string clockToUCI(uint64_t nodeCount) const;
    // Whether a line begins with the first move of one of lines 0 .. kept - 1.
    bool leadsOneOf(const Line& l, int kept) const;
    // Appends line i of `from` as the report's line `number` (from 0), with this
    // record's clock and line count.
    void lineToUCI(std::string& text, const Info& from, int i, int number, const TranspositionTable& table,
                   uint64_t nodeCount) const;
};

// The UCI text of a score: "cp N" (a negative score halved) or "mate N", followed by
// " lowerbound" or " upperbound" when the score is only a bound.
std::string scoreToUCI(int score, Bound bound = Bound::exact);

// One search thread's state. Large (lines, tables): held on the heap by Search.
struct Task {
    static constexpr int maxPly = 127;      // the deepest node; killers reach maxPly + 2
    static constexpr int reductionSize = 32;

    Search* search = nullptr;
    std::unique_ptr<Board> board;
    std::unique_ptr<Eval> eval;
    TranspositionTable* tt = nullptr;
    Info info;
    Info lastDepth;              // the lines as the last depth left them
    Moves moves;                 // the root list; after a search item 0 is the best move
    Line line;                   // moves from the root to the current node
    Line pv[maxPly + 1];         // pv[p]: the best line found from ply p
    History history;
    uint8_t reduction[reductionSize][reductionSize] = {};  // [depth][move count]
    Move killer[maxPly + 2][2] = {};
    Move refutation[4096] = {};  // by a move's from and to squares
    Relaxed<uint64_t> nodes{0};  // written by the task's thread, summed by others
    int ply = 0;
    int pvIdx = 0;
    int tableMateHorizon = 0;    // plies from the root within which a principal
                                 // variation takes the table's mates (alphabeta.cpp)
    bool mateProbe = false;      // searchMate runs: only the mate asked for counts
    int selDepth = 0;
    int id = 0;
    // The deepest ply this search may reach: maxPly, or less when the board's record
    // stack (4096 records) has less room above the position.
    int plyLimit = maxPly;
    // The last iteration the task finished whole (0: none yet).
    Relaxed<int> depthDone{0};
    // The deepest iteration of this search in which the first line took a root move
    // searched to its end (0: none yet): from the first such move on the main task's
    // answer is a searched move, even in its first iteration.
    Relaxed<int> searchedDepth{0};
    std::thread thread;
    // Raised by the front end's thread at the end of a search, and by the task itself
    // (its iterations done, its node limit reached, its budget spent: see stopped()).
    mutable std::atomic<bool> stop{true};
    std::exception_ptr error;    // what ended the task's thread, for the join to raise

    Task();
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Set-up by the front end.
    void clone(Search* owner, uint32_t taskId);
    template <Copy C = Copy::on>
    void position(const Board& root);

    // Zeroes what a search learns about moves: killers, refutations, history. (The
    // pawn cache is not among them: what it holds depends on the pawns and kings
    // alone, so it stays right from search to search and is emptied only with the
    // table, for a new game.)
    void clearTables();
    // The reset before a launch: lines, counters and results emptied, the stop flag
    // cleared; a non-empty `searchMoves` list replaces the root list.
    void prepare(const Moves& searchMoves);

    // Whether to start an iteration of depth d.
    bool persist(int d) const;
    // Whether line 0 holds the mate a "go mate" asked for (or a shorter one).
    bool mateFound() const;
    // Searches line 0 at depth d for that mate alone; false when the task was stopped.
    bool searchMate(int depth);
    // Whether the root search of depth d writes the root entry of the table, which
    // the next search of the position starts from (its depth and its move): only the
    // main task's, whose answer it is (a helper still at a shallow depth when the main
    // task ends would leave a shallower entry, and a move the search did not answer),
    // and not the main task's depth-1 pass below a deeper start depth (the next search
    // would have only depth 1 to start from if this one ended before its start depth).
    bool storesRoot(int d) const;
    // The thread body: iterative deepening until persist refuses or the task is
    // stopped; then the task raises its own stop flag. Runs on the calling thread.
    void iterate();
    // Launches iterate() on a thread of its own (the thread-run module).
    void go(const Moves& searchMoves);
    // What that thread runs: the wait for the release, the clearing of the task's own
    // tables, the body; then the stop flag raised and the search told.
    void run(void (*body)(Task&));

    // The root search and the searches below it. The root searches tell whether they
    // ran to their end: false when the task was stopped first.
    // aspiration searches line pvIdx at one depth in a window around its score of the
    // last depth, widened until the score lies inside it or at an end of the scale.
    bool aspiration(int depth);
    // One search of line pvIdx: the root moves from item pvIdx on.
    bool alphaBetaRoot(int alpha, int beta, int depth);
    int alphaBeta(int alpha, int beta, int depth, Move excluded);
    // depth: plies below the horizon (0 at the first quiescence node).
    int qs(int alpha, int beta, int depth = 0);

    // Whether the task must stop. Every clockCheckNodes nodes the task also reads the
    // clock itself: the polling thread may wait for a core behind many tasks, but the
    // tasks that hold the cores see the end of the budget at once and leave them (the
    // main task only once its answer is searched, see look()).
    bool stopped() const noexcept {
        if (stop.load(std::memory_order_relaxed)) return true;
        const uint64_t n = nodes.load();
        return n != 0 && (n & (clockCheckNodes - 1)) == 0 && look();
    }
    static constexpr uint64_t clockCheckNodes = 64;  // a power of two
    // True, and the stop flag raised, when the running search's time budget is spent
    // (never while pondering; a budget that is not a number counts as spent).
    bool budgetSpent() const noexcept;
    // Whether the node limit, reached, ends the task: a helper at once; the main task
    // of a running search only once its answer is searched (see Search::limitMayEnd),
    // as with the clock (see Search::inRun).
    bool nodeLimitEnds() const noexcept;
    // The task's look every clockCheckNodes nodes: the budget, and, for a main task
    // that searches on the calling thread, the input too. True, and the stop flag
    // raised, when the task must stop.
    bool look() const noexcept;

private:
    // Making and taking back a move inside the search (null move 0 included).
    void make(Move m);
    void unmake(Move m);
    void reorderRootMoves();
    void updateQuietTables(Move m, const Moves& list, int depth, Move previous);
    bool pruneByNullMove(int& result, int eval, int alpha, int beta, int depth, bool& pruning);
    bool pruneByProbCut(int& result, int alpha, int beta, int depth, const Move (&hashMove)[2]);
    int gain(Move m) const;
};

// What a queued input line asks of a running search. The search reads no command
// words itself: the front end hands it the rule that tells them (Listener).
enum class Request : uint8_t {
    none,       // nothing: the line waits for the command loop
    stop,       // end the search
    ready,      // answer at once that the engine is ready
    ponderhit,  // the move pondered on was played
    quit,       // the engine is about to end (also the end of the input)
};

struct Listener {
    // What the line asks; nullptr stands for the end of the input. Without a rule the
    // search hears nothing and ends only by its limits.
    Request (*requestOf)(const std::string* line) = nullptr;
    std::string readyAnswer;  // the line that answers Request::ready
    bool quitEnds = true;     // false: only a stop ends the search (the bench)
};

// The search service held by the front end.
struct Search {
    std::vector<std::unique_ptr<Task>> task;  // task[0] is the main task
    Task* mainTask = nullptr;
    TranspositionTable* tt = nullptr;
    Option option;
    Chrono timer;
    Message* message = nullptr;
    Eval* eval = nullptr;  // the main task's evaluator
    Listener listener;  // how the polling reads the queued input lines
    // What the polling heard during the last search (the thread-run module): the
    // ponder search became a timed one; the search was ended by a stop request (the
    // request is then taken out of the queue).
    bool ponderhitTaken = false;
    bool stopTaken = false;
    // When the "ponderhit" was taken: the stopwatch's seconds, and the moment
    // (Chrono::now) from which the answer is due.
    double ponderhitAt = 0.0;
    int64_t ponderhitStamp = 0;
    // Lines at the head of the queue that ask nothing of this search: not read again.
    size_t linesPassed = 0;
    // Search::go runs the search (from its start to the joins): only then does a node
    // limit wait for the main task's searched answer. A task driven directly on the
    // calling thread (the beds of tests and tools) stops at its limit.
    bool inRun = false;
    // No thread could be had for the main task: it searches on the calling thread,
    // which then does the polling's work from inside the search.
    bool inlineMain = false;
    // Fewer tasks than the count have run, and the interface has been told.
    bool threadShortfallReported = false;
    // The main task's last report could not be made for lack of memory: it is made
    // once the search's threads are gone.
    bool reportOwed = false;
    // The note that fewer tasks than the count run could not be made for lack of
    // memory: the number that ran, said once the threads are gone.
    std::optional<size_t> shortfallOwed;
    // Tasks of this search that ran short of memory and left it early.
    std::atomic<int> leftForMemory{0};
    // Raised once every task of a search has its thread: until then the threads wait,
    // so that the tasks already started do not take the cores from the launching
    // thread (with more tasks than cores the launch would outlast a short budget).
    std::atomic<bool> released{false};
    // Threads of this search whose task has not yet finished: the stop waits for it to
    // reach 0 in one wait, rather than waking up for each thread's join in turn.
    std::atomic<int> searching{0};
    // Raised once the main task's answer is searched (or the search ends): until then
    // the helpers wait, so that they do not take the cores from the main task while
    // its first root move, which every answer needs, may still be a long search.
    std::atomic<bool> helpersGo{false};

    // Sizes the table and every task's pawn cache (bytes at least 1 MB).
    void resize(uint64_t bytes);
    // Sets the number of tasks; new tasks are cloned, mainTask and eval set. Tasks
    // still need position() before a search.
    void setTaskCount(size_t count);
    // Runs one search from start to end (the thread-run module).
    void go(const Option& limits, Moves searchMoves);
    // The polling test: true while the search must go on (the thread-run module).
    bool keepSearching();
    // The input's part of the polling: false when a queued line ends the search.
    bool inputKeepsSearching();
    // Says once for the task count, with "info error", that fewer tasks than that run.
    void reportThreads(size_t running);
    // How long the polling may wait before its next look: at most a millisecond, and
    // no later than the end of the budget.
    std::chrono::nanoseconds nextLook() const;
    // The polling's part of the queued input: answers and takes what it acts on; false
    // when a line ends the search.
    bool hearInput();
    void takePonderhit();
    // Lets the threads of the launched tasks start searching (the thread-run module).
    void release();
    // Stops the first `count` tasks all at once, joins them, stops the timer, and
    // raises again what ended a task's thread (the thread-run module).
    void finish(size_t count);
    // The main task's report: info lines sent, or only logged without sendInfo. Memory
    // that cannot be had leaves the report owed (reportOwed), never the search failed.
    // Within a depth, `lineSearched` names the line being searched: the lines below it
    // are shown as the depth before left them.
    void toUCI(int lineSearched = Info::maxLines);
    // After the joins: what memory kept the search from saying while its threads held
    // it (the report, the note of threads that could not start), and once for the task
    // count, the tasks that left the search for lack of memory.
    void afterSearch();
    // Nodes of all tasks together (the other tasks keep counting).
    uint64_t nodes() const;
    // Whether the main task's answer is a searched move: one root move of its first
    // line has been searched to its end in this search (a table's move of an earlier
    // search does not count: the answer and its report come from this search). Until
    // then neither the clock nor the node limit ends the search, and the input only
    // once the main task has searched some nodes (hearInput).
    bool answerSearched() const { return mainTask->searchedDepth.load() > 0 || mainTask->depthDone.load() > 0; }
    // Whether a spent budget or a reached node limit may end the search now: the answer
    // is searched, and the first iteration proper (at the start depth) is whole, or
    // has searched a root move where the table let the search start deeper, unless it
    // is dear (a few hundred nodes in most positions, and then the answer is the best
    // of every root move rather than of the first few, or the table's depth rather
    // than depth 1).
    bool limitMayEnd() const;
    // Lets the helpers start (see helpersGo).
    void openHelpers();
};

}  // namespace kovalt
