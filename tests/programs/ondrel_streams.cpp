// A command-stream fuzzer for the engine: random real commands with mutated arguments,
// sent at random moments to the real executable through pipes, each stream closed by
// "isready" (which must be answered) and "quit" (which must end the process promptly).
//
//   ondrel_streams --engine <path> [--streams N] [--seconds S] [--seed N] [--commands N]
//
// Runs streams until N streams or S seconds (whichever comes first; defaults 20 and
// 3600). Stream i uses the seed N + i, so a failing stream is replayed alone with
// "--seed <its seed> --streams 1". Every stream is checked for:
//   - exactly one "bestmove" per "go", in order, none before its "go";
//   - every answer legal in the position of its "go" (kept by the project's own board
//     code and position handler), within the searchmoves when any of them is legal,
//     and its ponder move legal after it; "0000" only where there is no legal move,
//     or no position since a refused "position";
//   - one "readyok" per "isready";
//   - a report before every answer that is a move: the lines of the search's last
//     report (tests/info_report.hpp) numbered in order, ranked, each with a first move
//     of its own, the first one's move the answer; or, when no root move was searched
//     to its end, the line that says so;
//   - no crash, no sanitizer report, no hang (every wait has a time-out).
// Prints each failing stream (seed, reason, the commands, the last lines read) and ends
// with "streams: P passed, F failed"; the exit status is 1 when any stream failed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "../info_report.hpp"
#include "../session.hpp"
#include "board/board.hpp"
#include "board/move.hpp"
#include "board/play.hpp"
#include "board/searchable.hpp"
#include "uci/command.hpp"
#include "uci/uci.hpp"
#include "util/message.hpp"

using namespace kovalt;
using namespace kovalt::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Whether the engine reads the line as the command it was made as: a mutated argument
// must not turn a line into another command, nor a junk line into any command.
bool asks(std::string_view line, Command command) { return readCommand(line).command == command; }

// Limits that keep one stream to a few seconds in a Release build.
constexpr int depthMax = 6;
constexpr int nodesMax = 100000;
constexpr int moveTimeMaxMs = 150;
constexpr int clockMaxMs = 1000;
constexpr int tinyClockMaxMs = 20;   // clocks and move times that end a search at once
constexpr int tinyIncrementMaxMs = 10;
constexpr int tinyMoveTimeMaxMs = 3;
constexpr int multiPvMax = 5;        // the lines a stream may ask for at its start
constexpr int threadsMax = 3;
constexpr int hashMaxMb = 32;
constexpr int pauseLongMs = 120;
constexpr int commandsDefault = 30;

const std::vector<std::string> fens = {
    std::string(Board::startFen),
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/2P5/8/8/8/8/5p2/k6K w - - 0 1",                      // promotions on both sides
    "6k1/8/6K1/8/8/8/8/R7 w - - 0 1",                       // mate in one
    "7k/5QQ1/8/8/8/8/8/K7 b - - 0 1",                       // mated
    "k7/8/1Q6/8/8/8/8/7K b - - 0 1",                        // stalemate
    "7k/8/8/8/8/8/7R/K7 b - - 99 80",                       // two moves, fifty-move edge
    "8/8/8/8/8/8/8/K1k5 w - - 0 1",                         // bare kings
    "4k3/pppppppp/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1",        // a promoted queen
    "4k3/pppppppp/8/8/8/8/PPPPPPPP/1NNN1K2 w - - 0 1",      // refused: promoted without a missing pawn
    "4k3/pppppppp/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1",        // refused likewise
    "QQQQQQQQ/QQQQQQQQ/QQ6/8/8/8/PPPPPPPP/k3K3 w - - 0 1",  // refused: too many men
    "4k2P/8/8/8/8/8/8/4K3 b - - 0 1",                       // refused: pawn on the last rank
    "8/8/8/8/8/8/8/K7 w - - 0 1",                           // refused: missing king
    "4k3/8/8/8/8/8/8/4K2r b - - 0 1",                       // refused: side not to move in check
    "4k3/8/8/8/8/8/8/4K3 w - - 300 -99999999999",           // counters held at their limits
    "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",                       // refused: impossible en passant
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",           // refused: missing fields
    // Near the end of the game: mates in one to three, few moves, stalemate at hand.
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",  // mate in one
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",                // mate in one among quiet moves
    "k7/8/2K5/8/8/8/8/1Q6 w - - 0 1",                       // mate in two
    "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1",  // mate in three
    "8/8/8/8/8/6k1/r7/7K w - - 0 1",                        // mated next move
    "r7/8/3b4/8/8/8/2P2k2/7K w - - 0 1",                    // two moves, both mated at once
    "K7/8/k7/8/8/8/8/8 w - - 0 1",                          // one legal move
    "k7/8/8/1Q6/8/8/8/6K1 w - - 0 1",                       // one queen move stalemates
    "7k/8/5K2/6Q1/8/8/8/8 w - - 0 1",                       // stalemates and mates side by side
    // MultiPV lines that once met an empty or misplaced window.
    "r1bbk3/ppp4r/8/5p2/3PBNP1/N1P2K2/1n5P/R6R b - - 5 21",
    "r5k1/p4r1p/1pPQ2p1/8/P5q1/6P1/1B2P2P/4K2R w K - 0 1",
    "7r/5pk1/1NP5/2K5/6p1/7p/8/7R w - - 0 1",
};

struct Rng {
    std::mt19937_64 engine;
    explicit Rng(uint64_t seed) : engine(seed) {}
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }  // 0 .. n-1
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine) < p; }
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[static_cast<size_t>(upTo(static_cast<int>(v.size())))]; }
};

std::vector<Move> legalMoves(const Board& b) {
    auto moves = std::make_unique<Moves>();
    play::generateLegal(b, *moves);
    std::vector<Move> out;
    for (uint64_t i = 0; i < moves->end; ++i) out.push_back(moves->item[i].move);
    return out;
}

// A word changed the way a careless or hostile client would change it.
std::string mutate(Rng& rng, std::string word) {
    switch (rng.upTo(9)) {
        case 0: return {};
        case 1: return word + word;
        case 2: return "-" + word;
        case 3: return "99999999999999999999";
        case 4: return std::to_string(rng.between(-1000, 1000));
        case 5: return "\xff\xfe" + word;
        case 6:
            if (!word.empty()) word[static_cast<size_t>(rng.upTo(static_cast<int>(word.size())))] = static_cast<char>(rng.between(33, 126));
            return word;
        case 7:
            if (!word.empty()) word.erase(static_cast<size_t>(rng.upTo(static_cast<int>(word.size()))), 1);
            return word;
        default: return "x" + word;
    }
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// What one "go" was asked in: its position's legal moves and the searchmoves among them.
struct Asked {
    std::string line;
    std::string fen;
    std::set<Move> legal;
    std::set<Move> searchmoves;
};

class Stream {
public:
    Stream(const std::string& enginePath, uint64_t seed, int commands)
        : rng(seed), seed_(seed), commandCount(commands), errorFile(errorPath(seed)),
          sink(std::fopen("/dev/null", "w")), channel("model", 1, sink), model(shadow, channel),
          engine(UciEngine{enginePath}, {}, {}, errorFile) {}
    ~Stream() {
        if (sink) std::fclose(sink);
        std::remove(errorFile.c_str());
    }

    // True when every check held; otherwise `failure` says why.
    bool run();
    void report(std::ostream& out) const;

private:
    Rng rng;
    uint64_t seed_;
    int commandCount;
    std::string errorFile;
    FILE* sink;
    Board shadow;         // the engine's position as the engine's own handler sets it
    Message channel;      // the model's channel: its answers go nowhere
    Uci model;
    Session engine;
    std::vector<std::string> sent;
    std::vector<std::string> lastRead;
    std::vector<Asked> asked;
    size_t answered = 0;
    int readyAsked = 0;
    int readyAnswered = 0;
    std::vector<std::string> reported;  // the report lines read since the last answer
    bool unbounded = false;  // the last "go" may search until "stop"
    std::string failure;

    static std::string errorPath(uint64_t seed) {
        return "/tmp/ondrel_streams." + std::to_string(::getpid()) + "." + std::to_string(seed) + ".err";
    }

    bool fail(const std::string& why) {
        if (failure.empty()) failure = why;
        return false;
    }
    void send(const std::string& line) {
        sent.push_back(line);
        engine.send(line);
    }
    bool handle(const std::string& line);
    bool checkReport(const Asked& a, Move best, const std::string& where);
    bool drain(Millis time);

    std::string positionCommand();
    std::string goCommand(Asked& a);
    std::string setoptionCommand();
    std::string perftCommand();
    std::string junk();
    void command();
};

bool Stream::handle(const std::string& line) {
    lastRead.push_back(line);
    if (lastRead.size() > 20) lastRead.erase(lastRead.begin());
    if (line == "readyok") {
        if (++readyAnswered > readyAsked) return fail("readyok without isready");
        return true;
    }
    if (line.rfind("info ", 0) == 0) {
        reported.push_back(line);
        return true;
    }
    if (line.rfind("bestmove", 0) != 0) return true;
    if (answered >= asked.size()) return fail("bestmove without a go: " + line);
    const Asked& a = asked[answered++];
    std::istringstream in(line);
    std::string word, best, ponderWord, ponder;
    in >> word >> best >> ponderWord >> ponder;
    const std::string where = " (go \"" + a.line + "\" in " + a.fen + ")";
    if (best == "0000") {
        if (!a.legal.empty()) return fail("a null move for a position with legal moves: " + line + where);
        reported.clear();
        return true;
    }
    const Move m = fromPan(best);
    if (!a.legal.count(m)) return fail("illegal bestmove: " + line + where);
    if (!a.searchmoves.empty() && !a.searchmoves.count(m)) return fail("bestmove outside searchmoves: " + line + where);
    if (!checkReport(a, m, where)) return false;
    if (ponderWord == "ponder") {
        Board after;
        after.set(a.fen);
        after.update(m);
        if (!after.isLegal(fromPan(ponder))) return fail("illegal ponder move: " + line + where);
    } else if (!ponderWord.empty()) {
        return fail("bad bestmove line: " + line);
    }
    return true;
}

// The report of the search that the answer ends: its last lines ranked and numbered,
// their moves legal and the first the answer; or the line that says that no root move
// was searched to its end.
bool Stream::checkReport(const Asked& a, Move best, const std::string& where) {
    const std::vector<std::string> lines = std::move(reported);
    reported.clear();
    const std::vector<Engine::Info> report = lastReport(lines);
    if (report.empty()) {
        const bool said = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find(" string no root move searched to its end") != std::string::npos;
        });
        return said || fail("an answer without a report" + where);
    }
    if (const std::string fault = reportFault(report); !fault.empty()) return fail("report " + fault + where);
    for (const Engine::Info& l : report) {
        const Move m = l.pv.move[0];
        const std::string at = "report line " + std::to_string(l.multiPv + 1);
        if (!a.legal.count(m)) return fail(at + " begins with an illegal move" + where);
        if (!a.searchmoves.empty() && !a.searchmoves.count(m)) return fail(at + " outside searchmoves" + where);
    }
    if (report[0].pv.move[0] != best) return fail("the answer is not the report's first move" + where);
    return true;
}

// Reads what comes within the time, checking each line; false on a failed check or
// when the output has ended.
bool Stream::drain(Millis time) {
    const auto deadline = Clock::now() + time;
    for (;;) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        const std::optional<std::string> line = engine.readLine(std::max(left, Millis(1)));
        if (!line) {
            // Nothing more within the time, or the output has ended.
            if (engine.waitExit(0ms)) return fail("the engine ended during the stream");
            return true;
        }
        if (!handle(*line)) return false;
        if (Clock::now() >= deadline) return true;
    }
}

std::string Stream::positionCommand() {
    std::vector<std::string> words{"position"};
    const int shape = rng.upTo(10);
    if (shape < 3) {
        words.push_back("startpos");
    } else if (shape < 8) {
        words.push_back("fen");
        std::string fen = rng.pick(fens);
        if (rng.chance(0.2)) {
            // One field of the FEN mutated.
            std::istringstream in(fen);
            std::vector<std::string> fields;
            for (std::string f; in >> f;) fields.push_back(f);
            std::string& f = fields[static_cast<size_t>(rng.upTo(static_cast<int>(fields.size())))];
            f = mutate(rng, f);
            fen = join(fields);
        }
        words.push_back(fen);
    } else if (shape == 8) {
        // Neither: the moves are played on the current position.
    } else {
        words.push_back(mutate(rng, "startpos"));
    }
    if (rng.chance(0.7)) {
        // Legal moves from the position the text gives, now and then a bad one.
        auto b = std::make_unique<Board>(shadow);
        if (words.size() > 1 && words[1] == "startpos") b->set(Board::startFen);
        else if (words.size() > 1 && words[1] == "fen") b->set(words[2]);
        // A position the engine refuses may have more moves than a list holds.
        const bool listable = unsearchable(*b).empty();
        words.push_back(rng.chance(0.9) ? "moves" : mutate(rng, "moves"));
        const int n = rng.between(0, 12);
        for (int i = 0; i < n; ++i) {
            const std::vector<Move> legal = listable ? legalMoves(*b) : std::vector<Move>{};
            if (legal.empty() || rng.chance(0.05)) {
                words.push_back(rng.chance(0.5) ? "e2e5" : mutate(rng, "g1f3"));
                continue;
            }
            const Move m = rng.pick(legal);
            words.push_back(toPan(m));
            b->update(m);
        }
    }
    return join(words);
}

std::string Stream::goCommand(Asked& a) {
    std::vector<std::string> words{"go"};
    const std::vector<Move> legal = legalMoves(shadow);
    bool limited = false;
    bool mutated = false;  // a value that may not read: the search may then have no limit
    const auto limitWord = [&](const std::string& name, int lo, int hi) {
        words.push_back(name);
        const std::string value = std::to_string(rng.between(lo, hi));
        mutated = mutated || rng.chance(0.1);
        words.push_back(mutated ? mutate(rng, value) : value);
    };
    switch (rng.upTo(14)) {
        case 0: limitWord("depth", 1, depthMax); limited = true; break;
        case 1: limitWord("nodes", 1, nodesMax); limited = true; break;
        case 2: limitWord("movetime", 1, moveTimeMaxMs); limited = true; break;
        case 3:
            limitWord("wtime", 0, clockMaxMs);
            limitWord("btime", 0, clockMaxMs);
            if (rng.chance(0.5)) limitWord("winc", 0, 50), limitWord("binc", 0, 50);
            if (rng.chance(0.3)) limitWord("movestogo", 1, 40);
            limited = true;
            break;
        case 4: limitWord("mate", 1, 3); limitWord("movetime", 1, moveTimeMaxMs); limited = true; break;
        case 5: words.push_back("infinite"); break;
        case 6:
            words.push_back("ponder");
            if (rng.chance(0.5)) limitWord("wtime", 0, clockMaxMs), limitWord("btime", 0, clockMaxMs);
            break;
        case 7: words.push_back(mutate(rng, "depth")); words.push_back("x"); mutated = true; break;  // words that do not read
        case 8: break;                                                                 // bare "go"
        case 9: limitWord("depth", -5, 200); limitWord("movetime", 1, moveTimeMaxMs); limited = true; break;
        case 10:
            // A clock of a few milliseconds: the search ends about as soon as it starts.
            limitWord("wtime", 1, tinyClockMaxMs);
            limitWord("btime", 1, tinyClockMaxMs);
            if (rng.chance(0.5)) limitWord("winc", 0, tinyIncrementMaxMs), limitWord("binc", 0, tinyIncrementMaxMs);
            limited = true;
            break;
        case 11: limitWord("movetime", 1, tinyMoveTimeMaxMs); limited = true; break;
        default: limitWord("depth", 1, 4); limited = true; break;
    }
    if (rng.chance(0.25)) {
        if (rng.chance(0.3) && !legal.empty()) words.insert(words.begin() + 1, toPan(rng.pick(legal)));
        words.push_back("searchmoves");
        const int n = rng.between(0, 4);
        for (int i = 0; i < n; ++i) {
            if (!legal.empty() && rng.chance(0.8)) words.push_back(toPan(rng.pick(legal)));
            else words.push_back(rng.chance(0.5) ? "a1a1" : mutate(rng, "e2e4"));
        }
    }
    unbounded = !limited || mutated;
    a.fen = shadow.toFen();
    // After a refused "position" the engine has none: every "go" is answered at once,
    // with no move.
    if (model.positionRefused) {
        unbounded = false;
        return join(words);
    }
    for (const Move m : legal) a.legal.insert(m);
    // A limit whose value does not read may take "searchmoves" for its value: the
    // restriction is checked only in a line that reads.
    const auto at = std::find(words.begin(), words.end(), "searchmoves");
    if (at != words.end() && !mutated)
        for (auto w = at + 1; w != words.end(); ++w)
            if (a.legal.count(fromPan(*w))) a.searchmoves.insert(fromPan(*w));
    return join(words);
}

std::string Stream::setoptionCommand() {
    struct Option {
        std::string name;
        std::vector<std::string> good;
    };
    const std::vector<Option> options = {
        {"Hash", {"1", "2", "16", std::to_string(hashMaxMb)}},
        {"Threads", {"1", "2", std::to_string(threadsMax)}},
        {"MultiPV", {"1", "2", "3", "4", "5", "500"}},
        {"Ponder", {"true", "false"}},
        {"Clear Hash", {}},
        {"Affinity", {"0:1", "1:2"}},
        {"NoSuchOption", {"1"}},
    };
    const Option& o = rng.pick(options);
    std::vector<std::string> words{"setoption", "name", rng.chance(0.1) ? mutate(rng, o.name) : o.name};
    if (!o.good.empty() || rng.chance(0.2)) {
        words.push_back(rng.chance(0.9) ? "value" : mutate(rng, "value"));
        const std::string value = o.good.empty() ? "1" : rng.pick(o.good);
        if (rng.chance(0.25)) {
            // A bad value, but never a thread count or a table size the machine must then
            // provide: only words that do not read.
            std::string bad = mutate(rng, value);
            if ((o.name == "Threads" || o.name == "Hash") && bad.find_first_not_of("0123456789") == std::string::npos &&
                bad.size() < 18)
                bad = "lots";
            words.push_back(bad);
        } else {
            words.push_back(value);
        }
    }
    return join(words);
}

std::string Stream::perftCommand() {
    std::string line = "perft -d " + std::to_string(rng.between(0, 2));
    if (rng.chance(0.5)) {
        const std::string fen = rng.pick(fens);
        std::istringstream in(fen);
        int fields = 0;
        for (std::string f; in >> f;) ++fields;
        if (fields == 6) {
            line += " --fen " + fen;
            // perft keeps the engine's position on a text it refuses, as "position" does;
            // one it reads gives the engine a position again.
            auto next = std::make_unique<Board>(shadow);
            if (!next->read(fen).refused && unsearchable(*next).empty()) {
                shadow = *next;
                model.positionRefused = false;
            }
        }
    }
    return line;
}

std::string Stream::junk() {
    for (;;) {
        std::string line;
        const int n = rng.between(1, 40);
        for (int i = 0; i < n; ++i) line += static_cast<char>(rng.chance(0.9) ? rng.between(32, 126) : rng.between(128, 255));
        if (asks(line, Command::unknown)) return line;
    }
}

void Stream::command() {
    const int r = rng.upTo(100);
    std::string line;
    if (r < 20) {
        line = positionCommand();
        if (!asks(line, Command::position)) line = "position startpos";
        model.position(line.substr(std::string_view("position").size()));
    } else if (r < 45) {
        Asked a;
        line = goCommand(a);
        if (!asks(line, Command::go)) {
            line = "go depth 1";
            a.searchmoves.clear();
            unbounded = false;
        }
        a.line = line;
        asked.push_back(a);
    } else if (r < 55) {
        line = setoptionCommand();
        if (!asks(line, Command::setoption)) line = "setoption name Hash value 1";
    } else if (r < 65) {
        line = rng.pick(std::vector<std::string>{"stop", "stop", "stop ", " stop"});
        unbounded = false;
    } else if (r < 73) {
        line = rng.chance(0.8) ? "isready" : " isready ";
        ++readyAsked;
    } else if (r < 79) {
        line = "ponderhit";
    } else if (r < 83) {
        line = "ucinewgame";
        shadow.set(Board::startFen);  // a new game starts from the start position
        model.positionRefused = false;
    } else if (r < 85) {
        line = rng.chance(0.8) ? "bench -d 1 -h 1" : "bench -d 1";
    } else if (r < 89) {
        line = perftCommand();
    } else if (r < 90) {
        line = rng.chance(0.5) ? "uci" : rng.chance(0.5) ? "debug on" : "register later";
    } else {
        line = junk();
    }
    send(line);
}

bool Stream::run() {
    if (!engine.started()) return fail("the engine did not start, or was not ready in time");
    const auto hardLimit = Clock::now() + slowdown * 60s;
    // Most streams look at more than one line from their start.
    if (rng.chance(0.6)) send("setoption name MultiPV value " + std::to_string(rng.between(1, multiPvMax)));
    for (int i = 0; i < commandCount; ++i) {
        command();
        // A search that only "stop" ends is stopped before long.
        if (unbounded && rng.chance(0.2)) {
            send("stop");
            unbounded = false;
        }
        const int pause = rng.chance(0.5) ? 0 : rng.chance(0.8) ? rng.between(1, 20) : rng.between(20, pauseLongMs);
        if (!drain(Millis(pause))) return false;
        if (Clock::now() > hardLimit) return fail("the stream took longer than its limit");
    }
    // Half the time a search still open is left for "quit" to end.
    if (unbounded && rng.chance(0.5)) send("stop");
    send("isready");
    ++readyAsked;
    const auto readyBy = Clock::now() + slowdown * 30s;
    while (readyAnswered < readyAsked) {
        const auto left = std::chrono::duration_cast<Millis>(readyBy - Clock::now());
        if (left.count() <= 0) return fail("isready was not answered (a hang)");
        const std::optional<std::string> line = engine.readLine(left);
        if (!line) {
            if (engine.waitExit(0ms)) return fail("the engine ended before readyok");
            continue;
        }
        if (!handle(*line)) return false;
    }
    send("quit");
    const auto quitBy = Clock::now() + slowdown * 10s;
    for (;;) {
        const auto left = std::chrono::duration_cast<Millis>(quitBy - Clock::now());
        if (left.count() <= 0) return fail("quit did not end the process promptly");
        const std::optional<std::string> line = engine.readLine(left);
        if (!line) break;  // the output has ended
        if (!handle(*line)) return false;
    }
    const std::optional<int> status = engine.waitExit(slowdown * 10000ms);
    if (!status) return fail("quit did not end the process promptly");
    if (*status != 0) return fail("exit status " + std::to_string(*status));
    if (answered != asked.size())
        return fail(std::to_string(asked.size()) + " go commands, " + std::to_string(answered) + " bestmove lines");
    if (readyAnswered != readyAsked)
        return fail(std::to_string(readyAsked) + " isready, " + std::to_string(readyAnswered) + " readyok");
    std::ifstream err(errorFile);
    for (std::string line; std::getline(err, line);)
        if (line.find("Sanitizer") != std::string::npos || line.find("runtime error") != std::string::npos)
            return fail("sanitizer report: " + line);
    return true;
}

void Stream::report(std::ostream& out) const {
    out << "stream seed " << seed_ << " FAILED: " << failure << "\n  sent:\n";
    for (const std::string& l : sent) out << "    " << l << '\n';
    out << "  last lines read:\n";
    for (const std::string& l : lastRead) out << "    " << l << '\n';
    std::ifstream err(errorFile);
    int shown = 0;
    for (std::string line; std::getline(err, line) && shown < 30;)
        if (line.find("Bad FEN") == std::string::npos && line.find("^") == std::string::npos) {
            out << "  stderr: " << line << '\n';
            ++shown;
        }
}

}  // namespace

int main(int argc, char** argv) {
    std::string enginePath;
    long streams = 20;
    double seconds = 3600;
    uint64_t seed = 1;
    int commands = commandsDefault;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--engine") enginePath = value;
        else if (key == "--streams") streams = std::atol(value);
        else if (key == "--seconds") seconds = std::atof(value);
        else if (key == "--seed") seed = std::strtoull(value, nullptr, 10);
        else if (key == "--commands") commands = std::max(1, std::atoi(value));
        else {
            std::cerr << "unknown option " << key << '\n';
            return 2;
        }
    }
    if (enginePath.empty() || ::access(enginePath.c_str(), X_OK) != 0) {
        std::cerr << "usage: ondrel_streams --engine <path> [--streams N] [--seconds S] [--seed N] [--commands N]\n";
        return 2;
    }
    // The model's FEN reader reports every refused text on standard error: not ours to show.
    if (!std::freopen("/dev/null", "w", stderr)) return 2;
    const auto start = Clock::now();
    long passed = 0, failed = 0;
    for (long i = 0; i < streams; ++i) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > seconds) break;
        const uint64_t streamSeed = seed + static_cast<uint64_t>(i);
        // Streams of different lengths, the same for a seed.
        Rng lengths(streamSeed ^ 0x5eed);
        auto stream = std::make_unique<Stream>(enginePath, streamSeed, lengths.between(1, commands));
        if (stream->run()) {
            ++passed;
        } else {
            ++failed;
            stream->report(std::cout);
        }
        std::cout.flush();
    }
    std::cout << "streams: " << passed << " passed, " << failed << " failed\n";
    return failed ? 1 : 0;
}
