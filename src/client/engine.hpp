#pragma once
// The client side of a UCI dialogue with an external engine run as a child process.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <sys/types.h>

#include "board/move.hpp"
#include "util/util.hpp"

namespace kovalt {

class Board;

// The engine could not be started, stopped answering (its output ended) or no longer
// takes input. Like a conversion error, it ends the run.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Engine {
public:
    // One parsed "info" line.
    struct Info {
        static constexpr int32_t noScore = INT32_MIN;

        uint64_t nodes = 0;
        double time = 0.0;      // seconds
        double lockTime = 0.0;  // seconds
        int32_t score = noScore;  // centipawns or a mate code
        int32_t depth = 0;
        int32_t multiPv = 0;
        Line pv{};

        void read(const std::vector<std::string_view>& tokens);
    };

    // Mate codes: a mate in n is kept as 30001 - 2n (n > 0) or -30000 - 2n (n < 0).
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
    std::array<Info, 256> info{};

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
    void setSpinOption(const std::vector<std::string_view>& tokens, std::string_view option, int32_t value);
    static void prettyNumber(double x, std::FILE* file);

    void openLog(const std::string& path);
    void start();
    void handshake(int32_t hash, int32_t threads, bool analyse, bool debug);
    void waitReady();
    void newGame();
    void setPosition(std::string_view fen);
    void go(std::string_view limits, Chrono& chrono);
    Move awaitBestMove(Chrono& chrono, bool verbose);

    // Normal end: "quit", then wait for the child to end.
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
    std::optional<std::string> takeLine();
    void closePipes();

    std::string pending;  // bytes read from the child but not yet returned as lines
    size_t pendingStart = 0;
    bool ended = false;
};

}  // namespace kovalt
