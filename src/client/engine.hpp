#pragma once
// The client side of a UCI dialogue with an external engine run as a child process.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <sys/types.h>

#include "board/move.hpp"
#include "client/wait_bound.hpp"
#include "util/util.hpp"

namespace kovalt {

class Board;

// The engine could not be started, stopped answering (its output ended) or no longer
// takes input. Like a conversion error, it ends the run.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine is still there but has not answered within its bound: it is taken for
// hung, and the run ends as for an engine that died.
class EngineTimeout : public EngineError {
public:
    using EngineError::EngineError;
};

class Engine {
public:
    // One parsed "info" line, or the record of a MultiPV line: its latest scored line.
    struct Info {
        static constexpr int32_t noScore = INT32_MIN;
        static constexpr int64_t maxDepth = 8192;
        static constexpr int64_t maxMultiPv = 256;  // the number of records kept

        // What the score claims: the value itself, or only that the true one is at
        // least ("lowerbound") or at most ("upperbound") this.
        enum class Bound : uint8_t { exact, lower, upper };
        // The fields a line carried, as bits of `carried`.
        enum Field : uint8_t { timeField = 1, depthField = 2, nodesField = 4, pvField = 8 };

        uint64_t nodes = 0;
        double time = 0.0;      // seconds
        // Seconds; set in record 0 once "bestmove" has come (class Lead).
        double lockTime = 0.0;
        int32_t score = noScore;  // centipawns or a mate code
        Bound bound = Bound::exact;
        int32_t depth = 0;
        int32_t multiPv = 0;
        uint8_t carried = 0;  // Field bits
        Line pv{};

        // Fills the record from the words after "info". A field whose value does not
        // read is passed over, the rest of the line still counts; returns one note for
        // each field passed over ("'key value': why").
        std::vector<std::string> read(const std::vector<std::string_view>& tokens);
        bool carries(Field field) const { return (carried & field) != 0; }
        // Takes a newer scored line of the same MultiPV line: the engine's latest word
        // on everything it says. The score, its bound and the time are the line's; the
        // depth, the node count and the pv that it leaves out stay as an earlier line
        // said them.
        void update(const Info& line);
        // The mate in moves that the score proves for the side to move: a "mate" score
        // for it that is exact or a lower bound. An upper bound ("at most this mate")
        // proves none, nor does a centipawn score or a mate against it.
        std::optional<int32_t> provenMate() const;
    };

    // Since when the engine's answer has led: the lock time. A search's main line
    // (MultiPV line 1) keeps the same first move over an unbroken run of lines; the
    // answer's lock time is the "time" of the first line of the run that lasts up to
    // "bestmove", when that run begins with the answer. Lines of other MultiPV lines,
    // and lines without a pv, neither start nor break a run.
    struct Lead {
        Move move = 0;      // the first move of the main line's latest pv; 0 for none yet
        double since = 0;   // seconds: the time of the first line of its run

        // Takes each scored line of the search, in the order they came.
        void follow(const Info& line);
        // The lock time of the answer: since when it has led, or the time of the
        // answer itself when the main line did not end with it.
        double lockTime(Move answer, double answeredAt) const;
    };

    // How long the engine gets before it is taken for hung. Only a search without a
    // move time (a bare "go", a depth or node limit) is waited for without a bound.
    struct Patience {
        // "uciok" and every "readyok": engines that load large files, or clear a large
        // table, take seconds.
        std::chrono::milliseconds ready{60000};
        // Every "readyok" once the options are set gets this much more for each GB of
        // the Hash the engine holds: an engine makes and clears its table before it
        // answers, and one of some GB takes a minute beside busy processes.
        std::chrono::milliseconds readyPerHashGB{30000};
        // A search with a move time that has not answered this long after its move
        // time gets "stop"; an engine may overrun a little, and "stop" costs it nothing.
        std::chrono::milliseconds overrun{1000};
        // Then "bestmove" must come within this.
        std::chrono::milliseconds afterStop{5000};
        // After "quit" the engine has this long to end by itself before it is ended.
        std::chrono::milliseconds afterQuit{3000};
        // None of these counts the time the runner was stopped (class WaitBound).
    };

    // The range of a spin option as the engine announced it. Engines write 64-bit
    // bounds (a Hash of 4294967296 MB), so they are read that wide.
    struct Spin {
        int64_t byDefault = 0, min = 0, max = 0;

        // Throws ConversionError for a bound that does not read.
        static Spin read(const std::vector<std::string_view>& tokens);
    };

    // Mate codes: a "mate n" is kept as the score of that mate on the engine's own scale.
    static int32_t mateCode(int64_t n);
    // The signed mate distance of a score, or nullopt when it is no mate.
    static std::optional<int32_t> mateDistance(int32_t score);

    explicit Engine(std::string path);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::vector<std::string> command;
    pid_t pid = -1;   // the child, -1 once reaped or before start
    int input = -1;   // write end of the child's standard input
    int output = -1;  // read end of the child's standard output
    std::FILE* log = nullptr;
    std::unique_ptr<Board> board;
    bool canAnalyse = false;
    bool canClearHash = false;
    std::string name;
    std::array<Info, Info::maxMultiPv> info{};
    Lead lead;  // of the current search
    // The engine's own word after "bestmove" in the last search, as it wrote it; empty
    // when it wrote none. It names the answer when that is no legal move.
    std::string bestMoveWord;
    Patience patience;
    // The Hash the engine holds once the handshake has set it, in MB; 0 when the engine
    // announced none.
    int64_t hashMB = 0;

    // Writes the pieces (text or numbers in decimal) as one line to the engine.
    template <typename... Pieces>
    void send(const Pieces&... pieces) {
        std::string line;
        (append(line, pieces), ...);
        sendLine(line);
    }
    std::string receive();
    // Like receive, but gives up at the deadline: nullopt when no whole line has come
    // by then. Tools that must never wait for ever on a hung engine read this way.
    std::optional<std::string> receiveUntil(Chrono::Clock::time_point deadline);
    // Returns the value the option holds afterwards: the one sent or the default.
    int64_t setSpinOption(const Spin& spin, std::string_view option, int32_t value);
    static void prettyNumber(double x, std::FILE* file);

    // Opens (empties) the debug log, only as a regular file (openLogFile);
    // std::system_error, naming the file and the reason, when it cannot be opened so.
    // A write that fails later is reported once on standard error, and the log ends.
    void openLog(const std::string& path);
    void start();
    // Throws EngineTimeout when "uciok" or a "readyok" does not come in time.
    void handshake(int32_t hash, int32_t threads, bool analyse, bool debug);
    // The bound on a "readyok": the base, and more for a large Hash.
    std::chrono::milliseconds readyBound() const;
    void waitReady();
    // The reset before a position the engine is to search: "setoption name Clear Hash"
    // where the engine offers the button, sent without a wait, else "ucinewgame" and a
    // ready wait. The position's own "isready" follows at once, so its bound holds this
    // one reset and never a pile of them.
    void newGame();
    void setPosition(std::string_view fen);
    void go(std::string_view limits, Chrono& chrono);
    // Reads up to "bestmove". A search with a move time (in seconds; infinity for none)
    // that overruns it gets "stop"; with no answer to that either, EngineTimeout.
    Move awaitBestMove(Chrono& chrono, bool verbose,
                       double moveTime = std::numeric_limits<double>::infinity());

    // Normal end: "quit", then a few seconds for the child to end before it is ended.
    void quit();
    // End after an error: close the pipes, give the child a moment, then end it for
    // good; the child is always reaped.
    void stop();

private:
    static void append(std::string& line, std::string_view piece) { line += piece; }
    static void append(std::string& line, const char* piece) { line += piece; }
    static void append(std::string& line, const std::string& piece) { line += piece; }
    template <typename T>
        requires std::is_arithmetic_v<T>
    static void append(std::string& line, T number) {
        line += std::to_string(number);
    }
    void sendLine(std::string_view line);
    void writeLog(std::string_view direction, std::string_view line);
    bool readMore();
    // Reads what the engine has written by now without waiting.
    void readWhatIsThere();
    std::optional<std::string> takeLine();
    // The next line within the bound; nullopt once it has passed and a last read has
    // brought no more.
    std::optional<std::string> receiveWithin(WaitBound& bound);
    // The next line within the bound; EngineTimeout, saying what did not come after
    // what, when there is none.
    std::string receiveBefore(WaitBound& bound, std::string_view awaited, std::string_view after);
    void closePipes();
    // Closes the pipes, gives the child the grace to end by itself, then ends it.
    void end(std::chrono::milliseconds grace);

    std::string logPath;
    bool logFailed = false;  // a write to the log has failed and been reported
    std::string pending;  // bytes read from the child but not yet returned as lines
    size_t pendingStart = 0;
    bool ended = false;
};

}  // namespace kovalt
