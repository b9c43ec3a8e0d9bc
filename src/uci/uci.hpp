#pragma once
// The engine's front end: the command object that owns the engine's state (its name,
// its position, its search, its line channel, the clocks of the last "go" and the
// values of the UCI options), its handlers and its command loop.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "search/search.hpp"
#include "uci/command.hpp"
#include "util/message.hpp"
#include "util/words.hpp"

namespace kovalt {

class Uci {
public:
    // The host hands over the position and the channel for the object's whole life;
    // before the loop runs it also gives the name, sizes the table (resize), makes the
    // tasks (threads), and sets multiPv, notAnalysing and affinity.
    Uci(Board& position, Message& channel) : board(position), message(channel) {
        search.message = &channel;
        search.listener = engineListener();
    }
    virtual ~Uci() = default;
    Uci(const Uci&) = delete;
    Uci& operator=(const Uci&) = delete;

    // --- operations, in the order every handler reaches them ---------------------------
    virtual void resize(uint64_t mb);
    virtual void threads(int n);
    virtual double setTime();
    virtual double setExtraTime(double max);
    // The budget of the side to move's game clock alone (infinite without a clock).
    double gameClockPlan();
    // The budget of the "movetime" of this "go" alone (seconds).
    double moveTimePlan() const;
    // Seconds of a game clock with increment inc that the time allocation leaves alone.
    static double clockReserveFor(double inc);
    // The budget of a game clock of t seconds down in its reserve, for mtg moves to come.
    double reservePlanFor(double t, double inc, double mtg) const;
    // Seconds a game clock of t seconds keeps for the replies to come, beyond what their
    // increments pay.
    double overheadNeedFor(double t, double inc) const;
    // The number of replies whose cost a game clock of t seconds keeps, each costing
    // perReply seconds beyond its increment.
    double replyHorizon(double t, double perReply) const;
    // Takes one answered search into the overhead estimate: the seconds from "go" to
    // "bestmove", the search's own seconds and its budget, and the move answered (0
    // for none), which the game's next position must follow for its clock to count.
    void noteOverhead(double answered, double searched, double budget, Move answer = 0);
    // What the next "go" of the game continues after the given answer to this
    // position, which took `searched` seconds of search on the clock of this "go"
    // (empty for no game clock).
    struct LastMove;
    LastMove chainAfter(Move answer, double searched);
    // Takes one figure of a reply's cost, in seconds, into the estimate.
    void takeOverhead(double sample);
    // Takes what the clock of this "go" says about the last move into the estimate,
    // when this position continues that move's game.
    void noteClock();
    // The seconds left that the time allocation plans with: the clock of the side to
    // move, less what it has not paid yet.
    double clockToPlan() const;
    // A new game: no figure from the clock of the last one.
    void forgetLastMove() {
        lastMove = LastMove{};
        ponderedFrom = LastMove{};
        ponderHit = LastMove{};
        ponderUnpaid = 0.0;
    }
    virtual void uci();
    virtual void setoption(std::string_view text);
    virtual void ucinewgame();
    virtual void position(std::string_view text);
    virtual void searchmoves(const std::vector<std::string_view>& words);
    virtual void bestmove();
    virtual void go(std::string_view text);
    // A "stop" (ponderhit false) or a "ponderhit" that the command loop takes: the
    // answer of a search that waits for it, if any; otherwise nothing.
    virtual void play(bool ponderhit);
    virtual void loop(bool startReader);

    // One clock of the last "go", in seconds.
    struct Clock {
        double time = std::numeric_limits<double>::quiet_NaN();
        double inc = std::numeric_limits<double>::quiet_NaN();
    };

    // --- fields ------------------------------------------------------------------------
    std::string name;
    Search search;  // its table object (search.tt) comes from the host
    Board& board;
    Moves moves;  // the "searchmoves" restriction of the last "go"
    Message& message;
    Clock clock[2];  // by Color
    // The last "position" was refused, and none has been accepted since: the engine has
    // no position of the client's, and answers every "go" with no move rather than a
    // move of another position. Cleared by an accepted "position", "ucinewgame" (which
    // sets the start position) and a "perft --fen" that reads.
    bool positionRefused = false;
    int fixedDepth = -1;
    int movesToGo = 0;
    int multiPv = 0;
    double fixedMoveTime = 0.0;  // milliseconds
    // The "movetime" of the last "go" (or fixedMoveTime), seconds; it counts only where
    // that "go" gave one (moveTimeGiven). A clock in the same "go" can only shorten it.
    double moveTime = 0.0;
    uint64_t hashDefault = 64;
    int threadsDefault = 1;
    bool ponderOption = false;
    bool pondering = false;
    bool infinite = false;
    bool notAnalysing = false;
    std::string affinity;
    uint64_t hashOption = hashDefault;  // megabytes: the table size the Hash option set
    double moveOverhead = 0.0;  // seconds, the estimate that the figures of a reply's cost give
    // The last timed search of a game, for the clock's figure at the next "go".
    struct LastMove {
        Color side = Color::white;
        double time = 0.0;      // the clock it was given, seconds (0: none to compare)
        double inc = 0.0;
        double searched = 0.0;  // the search's own seconds
        // Seconds of search of the move before that `time` had not paid yet: the clock
        // was a ponder search's, sent before the interface charged that move (0: none).
        // The next clock shows that move's cost, not this one's.
        double unpaid = 0.0;
        // The move's figure is taken: a fall of the clock below `time` shows only what
        // it had not paid yet (the link's loss, where an interface charged the engine's
        // time alone before a ponder search).
        bool paid = false;
        // The keys of the positions that the answer and one reply to it lead to: the
        // next move of the same game stands on one of them.
        std::array<Key, Moves::capacity> next{};
        int nextCount = 0;
    } lastMove;
    // The moves a ponder search's position continued, for the "go" that follows the
    // search when its answer is not played (a "stop"): the game goes on from the same
    // answer with another reply. Its clock is the "go ponder"'s.
    LastMove ponderedFrom;
    // The seconds of search that the clock of this "go ponder" has not paid yet (0 when
    // it has): some interfaces send a ponder search the clock of before the move just
    // answered.
    double ponderUnpaid = 0.0;
    // A ponder search that ended before its "ponderhit": what its answer continues,
    // should the "ponderhit" come (the search's position and clock may be gone by then).
    LastMove ponderHit;
    // The clock of the side to move at the first "go" of the game, as far as the
    // positions show one game (seconds; 0 before any).
    double gameClock = 0.0;

    // --- ranges ------------------------------------------------------------------------
    static constexpr uint64_t hashMax = 65536;  // megabytes
    static constexpr int threadsMax = 256;
    static constexpr int multiPvMax = 256;
    static constexpr int depthMax = 127;
    // Room the search needs on the board's per-ply records above the root: a game
    // longer than this cannot be searched.
    static constexpr int searchPlies = 128;
    static constexpr int gamePlyMax = Board::stackSize - searchPlies;

    // --- time allocation ---------------------------------------------------------------
    static constexpr int defaultMovesToGo = 40;   // moves to plan for without "movestogo"
    // Without "movestogo" the game may go on this long yet: a clock keeps the overhead
    // of as many replies (beyond what the increments pay), so that a long game at a
    // short clock is never lost on time ...
    static constexpr int longGameMoves = 200;
    // ... as long as that costs no more than this share of the game's clock. Replies
    // dearer than that (a link that loses time on every move) leave the clock to
    // thinking while it holds many moves' worth of them: it keeps that share, and at
    // least the cost of the moves the game is likely still to have, likelyGameMoves.
    static constexpr double replyClockShare = 0.5;
    static constexpr int likelyGameMoves = 40;
    // Of what a clock holds for the moves to come, each move plans an equal share of
    // this part (and of all but one second, if that is more).
    static constexpr double gameClockShare = 0.95;
    static constexpr double clockReserve = 0.1;   // seconds of a game clock never planned
    // On top of that, a game with an increment keeps this many increments in hand (at
    // most reserveFromIncrementMax seconds): once the clock is down to the reserve the
    // engine lives on its increments, and a move delayed by a busy machine eats into the
    // reserve instead of overstepping the clock.
    static constexpr double incrementsInReserve = 10;
    static constexpr double reserveFromIncrementMax = 0.5;
    // Down in its reserve, a clock with an increment must win time back with every move:
    // it plans this share of the increment (at most reserveIncrementMax), less the
    // engine's own overhead per move (below). What the engine cannot see (the pipes, the
    // interface's own delays) has the rest of the increment.
    static constexpr double reserveIncrementShare = 0.5;
    static constexpr double reserveIncrementMax = 0.01;
    // Without an increment, down in its reserve, a move plans at most a share of what
    // the replies leave for this many moves, even the last before a time control: the
    // rest is the margin for what the engine cannot measure.
    static constexpr double reservePlanMovesMin = 2;
    // The shortest plan of a game clock, about one iteration of depth 1, as long as the
    // clock holds that much for each move to come.
    static constexpr double shortestBudget = 0.0005;
    // A fixed time a move ("movetime"): a comfortable one keeps back 5 % (at most 1 s)
    // and moveTimeReserve; a short one plans this share, less the overhead.
    static constexpr double moveTimeReserve = 0.015;
    static constexpr double moveTimeShortShare = 0.8;
    // The overhead estimate, from two figures per move: the seconds from "go" to
    // "bestmove" beyond the search's own time, and, from one "go" of a game to the
    // next, what the interface's clock lost beyond the search's time and the increment
    // (the pipes and the interface's own delays, which the engine cannot see). The
    // estimate is this quantile of the last overheadWindow figures, each capped at
    // overheadMax, and never a figure that no other figure as large confirms.
    static constexpr int overheadWindow = 32;
    static constexpr double overheadQuantile = 0.75;
    static constexpr double overheadMax = 0.5;
    std::array<double, overheadWindow> overheadSamples{};  // the last figures, a ring
    int overheadCount = 0;  // figures held
    int overheadNext = 0;   // where the next one goes

    // The limits that the words of a "go" give beside the fields they set.
    struct GoWords {
        bool unreadable = false;  // a word's value did not read (or was missing)
        int depth = depthMax;  // the last iteration
        int mate = 0;          // "mate": the moves of the mate sought; 0 for none
        uint64_t nodes = std::numeric_limits<uint64_t>::max();
        double max = 0.0;    // the time budget, seconds
        double extra = 0.0;  // the longer budget the search may switch to
    };
    // Reads the words of a "go" into the clocks, the flags, the searchmoves list and
    // the returned limits, and allocates the time. A value that does not read (or a
    // keyword without its value) is answered with "info error"; the search is then
    // one of depth 1, whatever the other words say.
    GoWords readGo(std::string_view text);
    // Reads the value of one "go" keyword that takes one; throws ConversionError.
    void readGoValue(std::string_view word, std::string_view value, GoWords& limits);

    // The "bestmove" line of the search that has just ended.
    std::string answer();
    // The same, or the move alone when memory for more cannot be had.
    std::string answerWithin();
    // "bestmove" and the move alone, a line made without memory from the heap.
    std::string moveAlone() const;
    // The answer of a "go" while the engine has no position (positionRefused): an
    // "info error" and no move.
    void answerNoPosition();
    // Sends the answer that a ponder or infinite search keeps for its "stop", if any;
    // the answer of a ponder search sent so is not played (see play).
    void sendLateAnswer();
    // The answer of a ponder search that is not played: the next "go" of the game
    // continues from the moves the ponder search's position continued.
    void ponderMissed() { lastMove = ponderedFrom; }

    // Search.clear: forgets everything the search has learnt (table, killers,
    // refutations, histories, pawn caches).
    void clearSearch();
    // Every task takes the engine's position.
    void placeTasks();

private:
    // The last "go" gave a game clock word (wtime, btime, winc or binc).
    bool clockGiven = false;
    // ... the time left of each side, by Color ("wtime", "btime"): beside a "movetime",
    // only the side to move's clock time makes a game clock.
    bool clockTimeGiven[2] = {false, false};
    // ... and a fixed time a move ("movetime", or fixedMoveTime).
    bool moveTimeGiven = false;
    // A ponder or infinite search that ended by itself keeps its answer for the "stop"
    // (or, pondering, the "ponderhit") it must wait for; made when the search ended,
    // so that a later "position" or "bench" cannot change it.
    std::string lateAnswer;
    bool lateAnswerOnPonderhit = false;
    // That search had a time limit: its answer, played, counts as any timed answer.
    bool ponderHitCounts = false;

    // The work of "position": the engine's position from the text, or the refusal
    // told; false when refused. Without a position before it (hadPosition false),
    // moves have nothing to be played on.
    bool accept(std::string_view text, bool hadPosition);
    // Runs one command line by the dispatch rules; false when the loop must end.
    bool dispatch(const std::string& line);
    // Sends "info error " and the text; false when even that cannot be written.
    bool reportError(std::string_view what);
};

// The parts of a "setoption" text: the option name and the value, both stripped and
// lower-cased.
struct OptionText {
    std::string name;
    std::string value;
};
OptionText readOptionText(std::string_view text);

// The Affinity text: an optional offset and a ':', then a step, decimal integers.
// Throws ConversionError when it does not read so.
struct Affinity {
    int offset = 0;
    int step = 0;
};
Affinity readAffinity(std::string_view text);

// The text of an Option in the log: its fields in order, nested records as their type
// name and their fields in parentheses.
void appendPart(std::string& out, const Option& option);

}  // namespace kovalt
