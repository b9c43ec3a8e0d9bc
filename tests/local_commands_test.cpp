// The engine's local commands "perft", "bench" and "test", through the real engine
// executable and its command loop, with a time-out on every read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench_signature.hpp"
#include "board/selftest.hpp"
#include "ondrel_helpers.hpp"
#include "runner_helpers.hpp"
#include "session.hpp"
#include "uci/refusal.hpp"
#include "uci/local.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

const std::vector<std::string> startDiagram{
    "  a b c d e f g h",
    "8 \u265c \u265e \u265d \u265b \u265a \u265d \u265e \u265c 8",
    "7 \u265f \u265f \u265f \u265f \u265f \u265f \u265f \u265f 7",
    "6 . . . . . . . . 6",
    "5 . . . . . . . . 5",
    "4 . . . . . . . . 4",
    "3 . . . . . . . . 3",
    "2 \u2659 \u2659 \u2659 \u2659 \u2659 \u2659 \u2659 \u2659 2",
    "1 \u2656 \u2658 \u2657 \u2655 \u2654 \u2657 \u2658 \u2656 1",
    "  a b c d e f g h",
    "w KQkq move 1, fifty 0 [K:e1, k:e8]",
    "",
};

// A perft result line: its depth and count, the time and speed any.
struct Result {
    int depth = -1;
    uint64_t leaves = 0;
};
std::optional<Result> perftLine(const std::string& line) {
    static const std::regex pattern(R"(perft (-?\d+): (\d+) leaves const \d+\.\d{3}s \((\d+) leaves/s\))");
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) return std::nullopt;
    return Result{std::stoi(m[1]), std::stoull(m[2])};
}

// The lines of one perft command: everything up to its last result line.
std::vector<std::string> perft(Session& engine, const std::string& command, int lastDepth, Millis timeout = 20000ms) {
    engine.send(command);
    const std::string last = "perft " + std::to_string(lastDepth) + ":";
    const auto answer = engine.readUntilPrefix(last, timeout);
    EXPECT_TRUE(answer.found) << command;
    return answer.lines;
}

std::vector<Result> results(const std::vector<std::string>& lines) {
    std::vector<Result> out;
    for (const auto& l : lines)
        if (const auto r = perftLine(l)) out.push_back(*r);
    return out;
}

// Whether the engine still serves: "isready" is answered at once.
void expectReady(Session& engine) {
    engine.send("isready");
    const auto answer = engine.readUntil([](const std::string& l) { return l == "readyok"; }, 5000ms);
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.lines.size(), 1u) << "nothing but readyok expected; first: " << answer.lines.front();
}

// Sends each command and expects its one-line answer, the engine still serving after
// each.
struct CommandAnswer {
    std::string command;
    std::string answer;
};

template <size_t N>
void expectAnswers(Session& engine, const CommandAnswer (&cases)[N]) {
    for (const CommandAnswer& c : cases) {
        engine.send(c.command);
        const auto line = engine.readLine();
        ASSERT_TRUE(line) << c.command;
        EXPECT_EQ(*line, c.answer);
        expectReady(engine);
    }
}

// Nothing runs when these tests send "quit": the engine is gone well within this, on
// a busy machine and in the sanitizer builds too (whose exit checks take time of their
// own).
constexpr Millis quitTime = slowdown * Millis(5000);

// The bench result line and its node count.
struct BenchLine {
    int depth = 0;
    uint64_t nodes = 0;
};
std::optional<BenchLine> benchLine(const std::string& line) {
    static const std::regex pattern(R"(bench: depth: (\d+); (\d+) nodes in \S+ s, (\d+) nps\.)");
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) return std::nullopt;
    return BenchLine{std::stoi(m[1]), std::stoull(m[2])};
}

Session::Lines bench(Session& engine, const std::string& command, Millis timeout = 60000ms) {
    engine.send(command);
    auto answer = engine.readUntilPrefix("bench: depth: ", timeout);
    EXPECT_TRUE(answer.found) << command;
    return answer;
}

}  // namespace

TEST(PerftCommand, LoopCountsEveryDepthFromZero) {
    Session engine(ondrel());
    const auto lines = perft(engine, "perft -d 3 --loop", 3);
    ASSERT_GE(lines.size(), startDiagram.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), startDiagram);
    const auto counted = results(lines);
    ASSERT_EQ(counted.size(), 4u);
    const uint64_t expected[] = {1, 20, 400, 8902};
    for (int d = 0; d <= 3; ++d) {
        EXPECT_EQ(counted[d].depth, d);
        EXPECT_EQ(counted[d].leaves, expected[d]);
    }
    EXPECT_EQ(lines.size(), 16u);
    quit(engine, quitTime);
}

TEST(PerftCommand, OptionNamesIgnoreCaseAndPlainWordsArePassedOver) {
    Session engine(ondrel());
    for (const std::string command : {"perft -D 4", "perft --DEPTH=4 --Bulk", "perft 5 -d 4", "perft -d 4 -B"}) {
        const auto counted = results(perft(engine, command, 4));
        ASSERT_EQ(counted.size(), 1u) << command;
        EXPECT_EQ(counted[0].leaves, 197281u) << command;
    }
    // A negative depth counts the position itself; with --loop nothing.
    EXPECT_EQ(results(perft(engine, "perft -d -2", -2)).at(0).leaves, 1u);
    engine.send("perft -d -2 --loop");
    const auto none = engine.readUntil([](const std::string& l) { return l.empty(); }, 5000ms);
    EXPECT_EQ(none.lines.size(), 12u);  // the diagram only
    expectReady(engine);
    quit(engine, quitTime);
}

TEST(PerftCommand, HelpPrintsTheUsageLineAndCountsOn) {
    Session engine(ondrel());
    const auto lines = perft(engine, "perft -h -d 1", 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "perft [--depth|-d <depth>] [--fen|-f <fen>] [--div]  | [--loop|-l] [--bulk|-b] [--help|-h]");
    EXPECT_EQ(results(lines).at(0).leaves, 20u);
    quit(engine, quitTime);
}

TEST(PerftCommand, FenTakesTheWholePositionThatFollows) {
    // White to move with all four rights and the en-passant capture exf6 (counts of an
    // independent move generator).
    const std::string fen = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
    const struct {
        std::string command;
        int depth;
        uint64_t leaves;
    } cases[] = {
        {"perft --fen " + fen + " -d 3", 3, 21637},
        {"perft -d 3 -f " + fen, 3, 21637},
        {"perft --FEN=" + fen + " --bulk -d 4", 4, 524138},
        // Without the rights and the en-passant square the tree is another.
        {"perft -f rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w - - -d 3", 3, 20729},
        // The rights as the files of their rooks, as some interfaces write them.
        {"perft -d 1 -f r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 1, 26},
        {"perft -d 1 -f r3k2r/8/8/8/8/8/8/R3K2R w Ah - 0 1", 1, 25},
        {"perft -d 1 -f r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 1, 24},
        // Black to move, its castling and a move number of its own.
        {"perft -d 3 --fen r3k2r/p1pp1pb1/bn2Qnp1/2qPN3/1p2P3/2N5/PPPBBPPP/R3K2R b KQkq - 3 2", 3, 11766},
    };
    Session engine(ondrel());
    for (const auto& c : cases) {
        const auto lines = perft(engine, c.command, c.depth);
        const auto counted = results(lines);
        ASSERT_EQ(counted.size(), 1u) << c.command;
        EXPECT_EQ(counted[0].leaves, c.leaves) << c.command;
    }
    // The position stays the engine's: the next perft counts it again.
    EXPECT_EQ(results(perft(engine, "perft -d 3", 3)).at(0).leaves, 11766u);
    const auto lines = perft(engine, "perft -d 1", 1);
    EXPECT_EQ(lines.at(10), "b KQkq move 2, fifty 3 [K:e1, k:e8]");
    quit(engine, quitTime);
}

TEST(PerftCommand, DivideLinesSumToTheTotal) {
    Session engine(ondrel());
    const auto lines = perft(engine, "perft --div -d 2 --fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 2);
    ASSERT_EQ(lines.size(), 12u + 48u + 1u);
    uint64_t sum = 0;
    for (size_t i = 12; i < 60; ++i) {
        ASSERT_EQ(lines[i].size(), 22u) << lines[i];  // "%5s %16d"
        std::istringstream in(lines[i]);
        std::string san;
        uint64_t count = 0;
        in >> san >> count;
        sum += count;
    }
    EXPECT_EQ(lines[12], "  O-O               43");
    EXPECT_EQ(sum, 2039u);
    EXPECT_EQ(results(lines).at(0).leaves, 2039u);
    quit(engine, quitTime);
}

TEST(PerftCommand, BadOptionsAreAnsweredAndChangeNothing) {
    Session engine(ondrel());
    const CommandAnswer cases[] = {
        {"perft --bogus -f 8/8/8/8/8/8/8/K1k5 w - - 0 1", "Unrecognized option --bogus"},
        {"perft -f 8/8/8/8/8/8/8/K1k5 w - - 0 1 -d", "Missing value for argument -d"},
        {"perft -d x -f 8/8/8/8/8/8/8/K1k5 w - - 0 1", "conversion error: 'x' is not a 32-bit integer"},
        {"perft -d 99999999999", "conversion error: '99999999999' is not a 32-bit integer"},
        {"perft --fen", "Missing value for argument --fen"},
        {"perft --div=maybe", "conversion error: 'maybe' is not true or false"},
        // More men than a move list can take moves of: refused, the position kept.
        {"perft -f kn6/nn6/8/8/QQQQQQQQ/QQQQQQQQ/PPPPPPPP/4K3 w - - 0 1",
         refusal::perftAnswer(refusal::notTaken("more than 16 men of a side"))},
    };
    expectAnswers(engine, cases);
    // Still the start position.
    const auto lines = perft(engine, "perft -d 2", 2);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), startDiagram);
    EXPECT_EQ(results(lines).at(0).leaves, 400u);
    quit(engine, quitTime);
}

TEST(PerftCommand, DepthBeyondTheBoardsRecordsIsClamped) {
    Session engine(ondrel());
    // A mated side: the deepest count ends at once.
    engine.send("perft -d 99999 --fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    const auto line = engine.readLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "perft: depth 99999 is beyond the board's 4095 free records; counting to depth 4095");
    const auto answer = engine.readUntilPrefix("perft 4095: ", 5000ms);
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(perftLine(answer.last())->leaves, 0u);
    quit(engine, quitTime);
}

// The full default count without bulk counting: over a hundred million make/unmake pairs.
TEST(PerftCommand, NoOptionCountsDepthSixSlow) {
    Session engine(ondrel());
    for (const std::string command : {"perft", "perft -h"}) {
        const auto lines = perft(engine, command, 6, 120000ms);
        const size_t diagram = command == "perft" ? 0 : 1;
        ASSERT_EQ(lines.size(), diagram + 13u) << command;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + diagram, lines.begin() + diagram + 12), startDiagram);
        EXPECT_TRUE(startsWith(lines.back(), "perft 6: 119060324 leaves const ")) << lines.back();
    }
    quit(engine, quitTime);
}

TEST(PerftCommand, SpeedNeverDividesByZero) {
    EXPECT_EQ(perSecond(1000, 0.0), 0u);
    EXPECT_EQ(perSecond(1000, -1.0), 0u);
    EXPECT_EQ(perSecond(1000, std::nan("")), 0u);
    EXPECT_EQ(perSecond(1000, 0.5), 2000u);
    EXPECT_EQ(perSecond(5'000'000'000ull, 1.0), 5'000'000'000ull);  // beyond 32 bits
    EXPECT_EQ(perSecond(UINT64_MAX, 1e-7), UINT64_MAX);
}

TEST(BenchCommand, NodeCountIsTheEnginesSignature) {
    Session engine(ondrel());
    for (int run = 0; run < 2; ++run) {
        const auto answer = bench(engine, benchCommand());
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(answer.lines.size(), 1u);
        const auto line = benchLine(answer.last());
        ASSERT_TRUE(line) << answer.last();
        EXPECT_EQ(line->depth, benchDepth);
        EXPECT_EQ(line->nodes, benchSignature) << "the search has changed: update the signature";
    }
    expectReady(engine);
    quit(engine, quitTime);
}

// "bench" and "perft" are finite jobs: a "quit" or the end of the input queued behind
// them waits until they have run to their end.
TEST(BenchCommand, QueuedQuitOrEndOfInputWaitsForTheWholeRun) {
    for (const bool endOfInput : {false, true}) {
        Session engine(ondrel());
        engine.send(benchCommand());
        engine.send("perft -d 4");
        if (endOfInput) engine.closeInput();
        else engine.send("quit");
        const auto answer = engine.readUntilPrefix("bench: ", 60000ms);
        ASSERT_TRUE(answer.found) << endOfInput;
        const auto line = benchLine(answer.last());
        ASSERT_TRUE(line) << answer.last();
        EXPECT_EQ(line->nodes, benchSignature) << endOfInput;
        const auto counted = engine.readUntilPrefix("perft 4:", 20000ms);
        ASSERT_TRUE(counted.found) << endOfInput;
        EXPECT_EQ(results(counted.lines).at(0).leaves, 197281u);
        EXPECT_EQ(engine.waitExit(5000ms), std::optional<int>(0));
    }
}

// After "bench" the engine has its own table size, thread count, MultiPV and position
// again; the log shows the table and the tasks of the next search.
TEST(BenchCommand, LeavesTheSettingsAsTheyWere) {
    TempDir dir;
    Session engine(ondrel(), {}, dir.path().string());
    engine.send("setoption name Hash value 2");
    engine.send("setoption name Threads value 3");
    engine.send("setoption name MultiPV value 2");
    engine.send("position startpos moves e2e4");
    engine.send("setoption name Log value true");
    const auto run = bench(engine, "bench -d 2 -h 8 -c 1");
    ASSERT_TRUE(run.found);
    ASSERT_TRUE(benchLine(run.last()));
    // Black to move after 1. e4, with two lines.
    engine.send("go depth 2 searchmoves e7e5 e7e6");
    const auto answer = engine.readUntilPrefix("bestmove", 20000ms);
    ASSERT_TRUE(answer.found);
    engine.send("setoption name Log value false");
    expectReady(engine);
    EXPECT_EQ(std::count_if(answer.lines.begin(), answer.lines.end(),
                            [](const std::string& l) { return startsWith(l, "info depth 2 "); }),
              2);
    EXPECT_TRUE(answer.last() == "bestmove e7e5" || answer.last() == "bestmove e7e6") << answer.last();
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) log += readFile(entry.path());
    const size_t after = log.find("search options:");
    ASSERT_NE(after, std::string::npos) << log;
    const std::string before = log.substr(0, after), next = log.substr(after);
    // 8 MB for the bench, then 2 MB again: 2^17 entries and the two of the last bucket.
    EXPECT_NE(before.find("Transposition: size = 8388640,"), std::string::npos) << before;
    EXPECT_GT(before.rfind("Transposition: size = 2097184,"), before.find("Transposition: size = 8388640,"));
    EXPECT_NE(next.find("smp> task[2] launched"), std::string::npos);
    EXPECT_EQ(next.find("smp> task[3] launched"), std::string::npos);
    quit(engine, quitTime);
}

TEST(BenchCommand, HelpPrintsSevenLinesAndABlankThenRuns) {
    Session engine(ondrel());
    const auto answer = bench(engine, "bench --help -d 1 -h 8");
    ASSERT_TRUE(answer.found);
    const std::vector<std::string> help{
        "bench  [--depth|-d <depth>] [--hash|-H <hashsize>] [--cpu|-c] <threads>] [--affinity|-a <[o:]s>] "
        "[--help|-h]",
        "Test the speed of the search on the dravin-sollek test. Options",
        "    --depth|-d <depth>     Search at depth d (default: 18)",
        "    --hash|-H <Mb>         Set default HashSize",
        "    --cpu|-c <threads>     Set default number of threads",
        "",
        "    --affinity|-a <[o:]s>  Set cpu affinity as 'offset:step'",
        "    --help|-h              Display this help",
    };
    ASSERT_EQ(answer.lines.size(), help.size() + 1);
    EXPECT_EQ(std::vector<std::string>(answer.lines.begin(), answer.lines.end() - 1), help);
    EXPECT_TRUE(benchLine(answer.last()));
    quit(engine, quitTime);
}

TEST(BenchCommand, HashOptionSetsTheTable) {
    TempDir dir;
    Session engine(ondrel(), {}, dir.path().string());
    // Another size first, so that the bench must size the table anew.
    engine.send("setoption name Hash value 16");
    engine.send("setoption name Log value true");
    const auto answer = bench(engine, "bench -h 64 -d 1");
    ASSERT_TRUE(answer.found);
    engine.send("setoption name Log value false");
    expectReady(engine);
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) log += readFile(entry.path());
    // 64 MB: 2^22 entries and the two that complete the last bucket, 16 bytes each.
    EXPECT_NE(log.find("Transposition: size = 67108896, entries = 4194306"), std::string::npos) << log;
    quit(engine, quitTime);
}

TEST(BenchCommand, FourThreadsAndOutOfRangeValuesAreSaid) {
    Session engine(ondrel());
    const auto four = bench(engine, "bench -c 4 -d 4 -h 8");
    ASSERT_TRUE(four.found);
    EXPECT_EQ(four.lines.size(), 1u);
    const auto clamped = bench(engine, "bench -d 0 -H 0 -c 0");
    ASSERT_TRUE(clamped.found);
    const std::vector<std::string> said{
        "bench: depth 0 is outside 1..127; 1 is used",
        "bench: hash 0 is outside 1..65536; 1 is used",
        "bench: cpu 0 is outside 1..256; 1 is used",
    };
    ASSERT_EQ(clamped.lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(clamped.lines.begin(), clamped.lines.begin() + 3), said);
    EXPECT_EQ(benchLine(clamped.last())->depth, 1);
    engine.send("bench -d 128 -h 8");
    const auto deep = engine.readLine();
    ASSERT_TRUE(deep);
    EXPECT_EQ(*deep, "bench: depth 128 is outside 1..127; 127 is used");
    engine.send("stop");  // ends the depth-127 search and the bench, and says so
    const auto stopped = engine.readUntilPrefix("bench: ", 20000ms);
    ASSERT_TRUE(stopped.found);
    EXPECT_TRUE(startsWith(stopped.last(), "bench: stopped in position 1 of 24; depth: 127; ")) << stopped.last();
    EXPECT_FALSE(benchLine(stopped.last()));
    expectReady(engine);
    quit(engine, quitTime);
}

TEST(BenchCommand, BadOptionsAreAnsweredAndTheNextCommandServed) {
    Session engine(ondrel());
    const CommandAnswer cases[] = {
        {"bench -h", "Missing value for argument -h"},
        {"bench --hash lots", "conversion error: 'lots' is not an unsigned 64-bit integer"},
        {"bench -h +64", "conversion error: '+64' is not an unsigned 64-bit integer"},
        {"bench --speed 3", "Unrecognized option --speed"},
        {"bench -a 1:x -d 1", "conversion error: 'x' is not a 32-bit integer"},
    };
    expectAnswers(engine, cases);
    engine.send("go depth 1");
    EXPECT_TRUE(engine.readUntilPrefix("bestmove ").found);
    quit(engine, quitTime);
}

// Counts more than sixteen billion leaves: about half a minute in the Release build.
TEST(TestCommand, SelfTestPassesThroughTheLoopSlow) {
    Session engine(ondrel());
    engine.send("test");
    const auto answer = engine.readUntilPrefix("Test 19.", 600000ms);
    ASSERT_TRUE(answer.found);
    std::vector<std::string> expected{"Testing the board generator"};
    for (const TestBoard& entry : testBoards()) expected.push_back("Test " + std::string(entry.comment) + " passed");
    EXPECT_EQ(answer.lines, expected);
    expectReady(engine);
    quit(engine, quitTime);
}
