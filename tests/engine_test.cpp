#include "client/engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board.hpp"
#include "client/child.hpp"
#include "runner_helpers.hpp"
#include "util/convert.hpp"
#include "util/score.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

Engine::Info read(std::string_view text) {
    Engine::Info r;
    r.read(tokens(text));
    return r;
}

// Everything the engine received, one line each, from the script's record file.
std::vector<std::string> received(const TempDir& dir) { return lines(readFile(dir / "record.txt")); }

bool has(const std::vector<std::string>& list, const std::string& line) {
    return std::find(list.begin(), list.end(), line) != list.end();
}

bool alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

}  // namespace

TEST(EngineInfo, ReadsAFullLine) {
    const Engine::Info r = read("depth 10 seldepth 14 multipv 2 score cp -35 time 1500 nodes 2000000 pv e2e4 e7e5");
    EXPECT_EQ(r.multiPv, 1);
    EXPECT_EQ(r.depth, 10);
    EXPECT_EQ(r.score, -35);
    EXPECT_DOUBLE_EQ(r.time, 1.5);
    EXPECT_EQ(r.nodes, 2000000u);
    ASSERT_EQ(r.pv.n, 2);
    EXPECT_EQ(r.pv.move[0], fromPan("e2e4"));
    EXPECT_EQ(r.pv.move[1], fromPan("e7e5"));
}

TEST(EngineInfo, MateCodesAndClamps) {
    EXPECT_EQ(read("score mate 3").score, mateInPlies(5));
    EXPECT_EQ(read("score mate -2").score, matedInPlies(4));
    EXPECT_EQ(read("score mate 0").score, Engine::Info::noScore);
    EXPECT_EQ(read("score mate -3").score, matedInPlies(6));
    EXPECT_EQ(Engine::mateDistance(matedInPlies(6)), -3);
    EXPECT_EQ(Engine::mateDistance(mateInPlies(5)), 3);
    EXPECT_EQ(Engine::mateDistance(mateInPlies(maxMatePly)), (maxMatePly + 1) / 2);
    EXPECT_EQ(Engine::mateDistance(matedInPlies(maxMatePly)), -(maxMatePly / 2));
    EXPECT_FALSE(Engine::mateDistance(maxStaticScore).has_value());
    EXPECT_FALSE(Engine::mateDistance(Engine::Info::noScore).has_value());
    // A count beyond the longest mate is held there, a mate of the same side; a
    // centipawn score, however large, is held below the mates.
    const struct {
        const char* score;
        int32_t code;
    } held[] = {
        {"mate 20000", mateInPlies(maxMatePly)},
        {"mate 2147483648", mateInPlies(maxMatePly)},
        {"mate 9223372036854775807", mateInPlies(maxMatePly)},
        {"mate -9223372036854775808", matedInPlies(maxMatePly - 1)},
        {"cp 29996", maxStaticScore},
        {"cp 31744", maxStaticScore},
        {"cp 99999999999", maxStaticScore},
        {"cp -9223372036854775808", -maxStaticScore},
    };
    for (const auto& c : held) {
        EXPECT_EQ(read(std::string("score ") + c.score).score, c.code) << c.score;
        EXPECT_EQ(Engine::mateDistance(c.code).has_value(), std::string(c.score).starts_with("mate")) << c.score;
    }
    EXPECT_EQ(read("multipv 0").multiPv, 0);
    EXPECT_EQ(read("multipv -3").multiPv, 0);
    EXPECT_EQ(read("multipv 300").multiPv, 255);
    EXPECT_EQ(read("multipv -2147483648").multiPv, 0);
    EXPECT_EQ(read("depth 9000").depth, 8192);
    EXPECT_EQ(read("depth -1").depth, 0);
    EXPECT_EQ(read("nodes 18446744073709551615").nodes, UINT64_MAX);
}

TEST(EngineInfo, LongPvKeepsTheFirst128Moves) {
    std::string line = "score cp 1 pv";
    for (int i = 0; i < 200; ++i) line += i % 2 ? " g8f6 f6g8" : " g1f3 f3g1";
    const Engine::Info r = read(line);
    EXPECT_EQ(r.pv.n, 128);
    EXPECT_EQ(r.pv.move[127], fromPan("f6g8"));
}

// A field whose value does not read is passed over with a note; the rest of the line
// counts. Times, depths, node counts and scores read 64 bits wide.
TEST(EngineInfo, UnreadableFieldsArePassedOverAndTheRestCounts) {
    const std::string rest = " time 1500 nodes 2000 pv e2e4";
    const struct {
        std::string line;
        int32_t depth, score;
        double time;
        uint64_t nodes;
        std::string note;  // empty: every field reads
    } cases[] = {
        {"depth abc score cp 12" + rest, 0, 12, 1.5, 2000, "'depth abc': conversion error: 'abc' is not a 64-bit integer"},
        {"depth 7 score cp 12x" + rest, 7, Engine::Info::noScore, 1.5, 2000,
         "'cp 12x': conversion error: '12x' is not a 64-bit integer"},
        {"depth 7 score cp 99999999999999999999" + rest, 7, Engine::Info::noScore, 1.5, 2000,
         "'cp 99999999999999999999': conversion error: '99999999999999999999' is not a 64-bit integer"},
        {"depth 7 score cp 1.5" + rest, 7, Engine::Info::noScore, 1.5, 2000,
         "'cp 1.5': conversion error: '1.5' is not a 64-bit integer"},
        {"depth 7 score cp 12 nodes -1 time 1500 pv e2e4", 7, 12, 1.5, 0,
         "'nodes -1': conversion error: '-1' is not an unsigned 64-bit integer"},
        {"depth 7 score mate x" + rest, 7, Engine::Info::noScore, 1.5, 2000,
         "'mate x': conversion error: 'x' is not a 64-bit integer"},
        {"depth 7 multipv two score cp 12" + rest, 7, 12, 1.5, 2000,
         "'multipv two': conversion error: 'two' is not a 64-bit integer"},
        {"depth 7 score cp 12 time -50 nodes 2000 pv e2e4", 7, 12, 0, 2000,
         "'time -50': conversion error: '-50' is not a number of milliseconds, 0 or more"},
        {"depth 7 score cp 12 time 9223372036854775808 nodes 2000 pv e2e4", 7, 12, 0, 2000,
         "'time 9223372036854775808': conversion error: '9223372036854775808' is not a 64-bit integer"},
        // Wide values read: a time beyond 32 bits of milliseconds, a depth beyond them
        // (held at the deepest depth kept), a score beyond them (held below the mates).
        {"depth 7 score cp 12 time 2147483648 nodes 2000 pv e2e4", 7, 12, 2147483.648, 2000, ""},
        {"depth 3000000000 score cp 12" + rest, int32_t(Engine::Info::maxDepth), 12, 1.5, 2000, ""},
        {"depth 7 score cp -3000000000" + rest, 7, -maxStaticScore, 1.5, 2000, ""},
        {"depth 7 score cp 12 nodes 18446744073709551615 time 1500 pv e2e4", 7, 12, 1.5, UINT64_MAX, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Engine::Info r;
        const std::vector<std::string> notes = r.read(tokens(c.line));
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
        EXPECT_EQ(r.depth, c.depth);
        EXPECT_EQ(r.score, c.score);
        EXPECT_DOUBLE_EQ(r.time, c.time);
        EXPECT_EQ(r.nodes, c.nodes);
        EXPECT_EQ(r.multiPv, 0);
        ASSERT_EQ(r.pv.n, 1);
        EXPECT_EQ(r.pv.move[0], fromPan("e2e4"));
    }
    // Every unreadable field of a line is noted, in order.
    Engine::Info r;
    EXPECT_EQ(r.read(tokens("depth x nodes y score cp 5")).size(), 2u);
    EXPECT_EQ(r.score, 5);
}

TEST(EngineInfo, ShortLinesAndFreeTextReadNothing) {
    EXPECT_EQ(read("depth").depth, 0);
    EXPECT_EQ(read("").score, Engine::Info::noScore);
    // A value is looked at as a key as well; keys after the pv still count.
    EXPECT_EQ(read("pv e2e4 depth 5").depth, 5);
    // Free text is no key: its words are not read as numbers.
    Engine::Info s;
    EXPECT_TRUE(s.read(tokens("string time is up, depth unknown")).empty());
    EXPECT_EQ(s.time, 0);
    EXPECT_EQ(s.score, Engine::Info::noScore);
}

TEST(EngineInfo, LockTimeOnlyWhenTheFirstMoveChanges) {
    Engine::Lead lead;
    EXPECT_DOUBLE_EQ(lead.lockTime(fromPan("e2e4"), 2.0), 2.0);
    lead.follow(read("time 100 score cp 5 pv e2e4"));
    EXPECT_DOUBLE_EQ(lead.lockTime(fromPan("e2e4"), 2.0), 0.1);
    for (const char* line : {"time 300 score cp 5 pv e2e4 e7e5", "time 400 multipv 2 score cp 1 pv d2d4",
                             "time 450 depth 9 score cp 5"})
        lead.follow(read(line));
    EXPECT_DOUBLE_EQ(lead.lockTime(fromPan("e2e4"), 2.0), 0.1);
    EXPECT_DOUBLE_EQ(lead.lockTime(fromPan("d2d4"), 2.0), 2.0);
    lead.follow(read("time 500 score cp 5 pv d2d4"));
    EXPECT_DOUBLE_EQ(lead.lockTime(fromPan("d2d4"), 2.0), 0.5);
    lead.follow(read("time 700 score cp 5 pv e2e4"));
    EXPECT_DOUBLE_EQ(lead.lockTime(fromPan("e2e4"), 2.0), 0.7);
    EXPECT_DOUBLE_EQ(lead.lockTime(0, 2.0), 2.0);
}

class EngineDialogue : public ::testing::Test {
protected:
    TempDir dir;
    std::string record() { return "record " + (dir / "record.txt") + "\n"; }
};

TEST_F(EngineDialogue, HandshakeSetsClampedOptions) {
    struct Case {
        std::string options;
        int hash, cpu;
        std::vector<std::string> sent, notSent;
    } cases[] = {
        {"option name Hash type spin default 64 min 1 max 1024\n", 256, 1, {"setoption name Hash value 256"}, {}},
        {"option name Hash type spin default 64 min 1 max 1024\n", 64, 1, {}, {"setoption name Hash value 64"}},
        {"option name Threads type spin default 1 min 1 max 512\n", 64, 1, {}, {"setoption name Threads value 1"}},
        {"option name Threads type spin default 1 min 1 max 512\n", 64, 1000, {"setoption name Threads value 512"}, {}},
        {"option name Hash type spin default 16 min 1\n", 256, 1, {"setoption name Hash value 1"}, {}},
        {"option name MultiPV type spin default 1 min 1 max 256\n", 256, 1, {}, {"setoption name MultiPV value 1"}},
        {"option name MultiPV type spin default 4 min 1 max 256\n", 256, 1, {"setoption name MultiPV value 1"}, {}},
        {"option name Hash type spin default 64 min 100 max 10\n", 50, 1, {"setoption name Hash value 100"}, {}},
        {"option name Hash type spin\n", 50, 1, {}, {"setoption name Hash value 0"}},
        // Bounds as wide as engines write them.
        {"option name Hash type spin default 16 min 1 max 4294967296\n", 256, 1, {"setoption name Hash value 256"}, {}},
        {"option name Hash type spin default 1 min 4294967296 max 8589934592\n", 256, 1,
         {"setoption name Hash value 4294967296"}, {}},
        // A line that does not read is passed over; an earlier one for the option counts.
        {"option name Hash type spin default 64 min 1 max 1024\noption name Hash type spin default 1 max x\n", 256, 1,
         {"setoption name Hash value 256"}, {}},
        {"option name Threads type spin default 1 min 1 max 99999999999999999999\n", 64, 4, {},
         {"setoption name Threads value 4"}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "record.txt");
        const std::string path = scriptedEngine(dir, record() + "on uci\nid name x\n" + c.options + "uciok\n");
        Engine engine(path);
        engine.start();
        engine.handshake(c.hash, c.cpu, false, false);
        engine.quit();
        const auto sent = received(dir);
        for (const auto& line : c.sent) EXPECT_TRUE(has(sent, line)) << c.options << line;
        for (const auto& line : c.notSent) EXPECT_FALSE(has(sent, line)) << c.options << line;
        EXPECT_EQ(sent.back(), "quit");
    }
}

// The bound on "readyok" grows with the Hash the engine holds once its options are set:
// the size sent, or its default when none is sent, or nothing without a Hash option.
TEST_F(EngineDialogue, ReadyBoundGrowsWithTheHash) {
    const Engine::Patience patience{};
    const auto withHash = [&](double gb) {
        return patience.ready + std::chrono::duration_cast<std::chrono::milliseconds>(patience.readyPerHashGB * gb);
    };
    const struct {
        std::string options;
        int hash;
        std::chrono::milliseconds bound;
    } cases[] = {
        {"option name Hash type spin default 16 min 1 max 33554432\n", 4096, withHash(4)},
        {"option name Hash type spin default 16 min 1 max 33554432\n", 16, withHash(16.0 / 1024)},
        {"option name Hash type spin default 16 min 1 max 1024\n", 4096, withHash(1)},
        {"option name Hash type spin default 16 min 8192 max 65536\n", 1, withHash(8)},
        {"", 4096, patience.ready},
    };
    for (const auto& c : cases) {
        Engine engine(scriptedEngine(dir, "on uci\nid name x\n" + c.options + "uciok\n"));
        engine.start();
        EXPECT_EQ(engine.readyBound(), patience.ready) << c.options;
        engine.handshake(c.hash, 1, false, false);
        EXPECT_EQ(engine.readyBound(), c.bound) << c.options << c.hash;
        engine.quit();
    }
}

// What the engine has sent is taken even when the bound has passed before the runner
// looked: lines read already, and what waits in the pipe, read once more before the
// bound is declared passed. Here every bound is 0, so each wait has passed at once.
TEST_F(EngineDialogue, APassedBoundStillTakesWhatHasCome) {
    int toEngine[2], fromEngine[2];
    ASSERT_EQ(pipe2(toEngine, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromEngine, O_CLOEXEC), 0);
    Engine engine("piped");
    engine.input = toEngine[1];
    engine.output = fromEngine[0];
    engine.patience.ready = engine.patience.overrun = engine.patience.afterStop = std::chrono::milliseconds{0};
    // Everything the dialogue needs, written at once: "uciok" and both "readyok" lines
    // come in one read.
    const std::string answers = "id name piped\nuciok\nreadyok\nreadyok\ninfo depth 1 score cp 3 time 1 pv d2d4\n"
                                "bestmove d2d4\n";
    ASSERT_EQ(write(fromEngine[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    EXPECT_NO_THROW(engine.handshake(1, 1, false, false));
    Chrono chrono{};
    engine.go("", chrono);
    EXPECT_EQ(engine.awaitBestMove(chrono, false, 0.0), fromPan("d2d4"));
    EXPECT_EQ(engine.info[0].score, 3);
    // Nothing more has come: now the bound has passed.
    EXPECT_THROW(engine.waitReady(), EngineTimeout);
    engine.stop();
    close(fromEngine[1]);
    std::string sent(4096, '\0');
    sent.resize(static_cast<size_t>(std::max<ssize_t>(0, read(toEngine[0], sent.data(), sent.size()))));
    close(toEngine[0]);
    // No "stop": the answer was there when the move time and its overrun had passed.
    EXPECT_EQ(sent, "uci\nisready\nisready\ngo\nisready\n");
}

TEST_F(EngineDialogue, HandshakeOrder) {
    const std::string path = scriptedEngine(dir, record() +
        "on uci\n"
        "id name  Spaced  Name \n"
        "option name Log type check default false\n"
        "option name Hash type spin default 64 min 1 max 1024\n"
        "option name Threads type spin default 1 min 1 max 512\n"
        "option name MultiPV type spin default 3 min 1 max 256\n"
        "option name UCI_AnalyseMode type check default false\n"
        "option name Clear Hash type button\n"
        "uciok\n");
    Engine engine(path);
    EXPECT_EQ(engine.name, path);
    engine.start();
    engine.handshake(128, 2, true, true);
    EXPECT_EQ(engine.name, "Spaced  Name");
    EXPECT_TRUE(engine.canAnalyse);
    EXPECT_TRUE(engine.canClearHash);
    engine.newGame();
    engine.quit();
    EXPECT_EQ(received(dir), (std::vector<std::string>{
        "uci", "isready", "setoption name UCI_AnalyseMode value true", "setoption name Hash value 128",
        "setoption name Threads value 2", "setoption name MultiPV value 1", "setoption name Log value true", "debug on",
        "isready", "setoption name Clear Hash", "quit"}));
}

TEST_F(EngineDialogue, AnalyseAndDebugOnlyWhenAnnounced) {
    const std::string path = scriptedEngine(dir, record());
    Engine engine(path);
    engine.start();
    engine.handshake(128, 2, true, true);
    EXPECT_EQ(engine.name, "scripted");
    engine.newGame();
    engine.setPosition("");
    engine.quit();
    EXPECT_EQ(received(dir), (std::vector<std::string>{"uci", "isready", "debug on", "isready", "ucinewgame", "isready",
                                                       "position startpos", "isready", "quit"}));
}

// Every scored line is the newest word on its MultiPV line, whatever its depth and time;
// what it leaves out (depth, nodes, pv) stays as an earlier line said it, and a line
// without a time is as old as the search when it came. Lines without a score say
// nothing on it.
TEST_F(EngineDialogue, EveryScoredLineIsTheNewestWordOnItsLine) {
    const std::string path = scriptedEngine(dir, record() +
        "on go\n"
        "readyok\n"
        "info string hello\n"
        "info depth 1 nodes 10\n"
        "info depth 5 score cp 10 time 100 nodes 50 pv e2e4\n"
        "info depth 5 score cp 20 time 100 nodes 60 pv d2d4\n"
        "info depth 4 score cp 30 time 200 nodes 70 pv g1f3\n"
        "info depth 4 score cp 35 lowerbound time 200 nodes 75 pv g1f3 e7e5\n"
        "info depth 3 multipv 2 score cp -5 time 10 pv d2d4\n"
        "info multipv 2 score cp -7 upperbound nodes 80\n"
        "info depth 9 time 900 nodes 99\n"
        "bestmove e2e4 ponder e7e5\n");
    Engine engine(path);
    engine.start();
    engine.handshake(1, 1, false, false);
    engine.setPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Chrono chrono{};
    engine.go(" depth 8 movetime 2500", chrono);
    const Move mv = engine.awaitBestMove(chrono, false);
    engine.quit();
    EXPECT_EQ(mv, fromPan("e2e4"));
    EXPECT_EQ(engine.info[0].score, 35);
    EXPECT_EQ(engine.info[0].bound, Engine::Info::Bound::lower);
    EXPECT_EQ(engine.info[0].nodes, 75u);
    EXPECT_EQ(engine.info[0].depth, 4);
    EXPECT_EQ(engine.info[0].pv.n, 2);
    EXPECT_EQ(engine.info[0].pv.move[0], fromPan("g1f3"));
    // The engine's move is not the pv's first one: the lock time is the runner's time.
    EXPECT_DOUBLE_EQ(engine.info[0].lockTime, engine.info[0].time);
    EXPECT_EQ(engine.info[1].score, -7);
    EXPECT_EQ(engine.info[1].bound, Engine::Info::Bound::upper);
    EXPECT_EQ(engine.info[1].nodes, 80u);
    EXPECT_EQ(engine.info[1].depth, 3);
    EXPECT_EQ(engine.info[1].pv.move[0], fromPan("d2d4"));
    EXPECT_GE(engine.info[1].time, 0.0);
    EXPECT_LE(engine.info[1].time, engine.info[0].time);
    EXPECT_EQ(engine.info[2].score, Engine::Info::noScore);
    EXPECT_TRUE(has(received(dir), "go depth 8 movetime 2500"));
}

// The lock time is when the answer came to lead for good: the first line of the run of
// main lines, up to "bestmove", that begin with it. A new search starts afresh.
TEST_F(EngineDialogue, LockTimeOfTheFirstLineOfTheRunThatEndsWithTheMove) {
    const std::string path = scriptedEngine(dir,
        "on go\n"
        "info depth 1 score cp 10 time 100 pv d2d4\n"
        "info depth 2 score cp 10 time 300 pv e2e4\n"
        "info depth 3 score cp 10 time 700 pv e2e4 e7e5\n"
        "bestmove e2e4\n"
        "on go\n"
        "info depth 1 score cp 10 time 50 pv d2d4\n"
        "bestmove e2e4\n");
    Engine engine(path);
    engine.start();
    engine.handshake(1, 1, false, false);
    Chrono chrono{};
    engine.go("", chrono);
    EXPECT_EQ(engine.awaitBestMove(chrono, false), fromPan("e2e4"));
    EXPECT_DOUBLE_EQ(engine.info[0].lockTime, 0.3);
    engine.go("", chrono);
    EXPECT_EQ(engine.awaitBestMove(chrono, false), fromPan("e2e4"));
    EXPECT_DOUBLE_EQ(engine.info[0].lockTime, engine.info[0].time);
    engine.quit();
}

TEST_F(EngineDialogue, BestMoveWords) {
    const std::string path = scriptedEngine(dir,
        "on go\nbestmove e7e8q ponder d2d1\non go\nbestmove 0\non go\ninfo bestmove a2a3\non go\nbestmove  e2e4\r\n");
    Engine engine(path);
    engine.start();
    engine.handshake(1, 1, false, false);
    Chrono chrono{};
    engine.go("", chrono);
    EXPECT_EQ(engine.awaitBestMove(chrono, false), fromPan("e7e8q"));
    engine.go("", chrono);
    EXPECT_EQ(engine.awaitBestMove(chrono, false), 0);
    engine.go("", chrono);
    EXPECT_EQ(engine.awaitBestMove(chrono, false), fromPan("a2a3"));
    engine.go("", chrono);
    EXPECT_EQ(engine.awaitBestMove(chrono, false), fromPan("e2e4"));
    engine.quit();
}

TEST_F(EngineDialogue, EndOfOutputIsAnError) {
    const std::string path = scriptedEngine(dir, "on go\ninfo depth 1 score cp 1 time 1\n@exit 3\n");
    Engine engine(path);
    engine.start();
    engine.handshake(1, 1, false, false);
    Chrono chrono{};
    engine.go("", chrono);
    EXPECT_THROW(engine.awaitBestMove(chrono, false), EngineError);
    // Writing to an engine that has gone fails without a signal. The end of its output
    // can come a moment before its input is closed, so a write may still get through.
    bool failed = false;
    for (int i = 0; i < 200 && !failed; ++i) {
        try {
            engine.send("isready");
            usleep(1000);
        } catch (const EngineError&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    engine.stop();
    EXPECT_EQ(engine.pid, -1);
}

TEST_F(EngineDialogue, LastLineWithoutLineFeed) {
    const std::string path = scriptedEngine(dir, "on go\n@raw bestmove g1f3\n@exit 0\n");
    Engine engine(path);
    engine.start();
    engine.handshake(1, 1, false, false);
    Chrono chrono{};
    engine.go("", chrono);
    EXPECT_EQ(engine.awaitBestMove(chrono, false), fromPan("g1f3"));
    engine.quit();
}

TEST_F(EngineDialogue, EngineThatCannotStart) {
    Engine missing(dir / "no-such-engine");
    EXPECT_THROW(missing.start(), EngineError);
    Engine bare("kovalt-no-such-engine-on-the-path");
    EXPECT_THROW(bare.start(), EngineError);
    writeFile(dir / "not-executable", "#!/bin/sh\n");
    Engine plain(dir / "not-executable");
    EXPECT_THROW(plain.start(), EngineError);
}

TEST_F(EngineDialogue, BareNameIsLookedUpInThePath) {
    Engine engine("sh");  // found on the search path; "uci" makes it fail, which is fine
    engine.start();
    EXPECT_GT(engine.pid, 0);
    engine.stop();
    EXPECT_EQ(engine.pid, -1);
}

TEST_F(EngineDialogue, StopEndsAStubbornEngine) {
    const std::string path = scriptedEngine(dir, "stubborn\npidfile " + (dir / "pid.txt") + "\n");
    pid_t pid = -1;
    {
        Engine engine(path);
        engine.start();
        engine.handshake(1, 1, false, false);
        pid = engine.pid;
        EXPECT_TRUE(alive(pid));
    }  // the destructor ends and reaps it
    EXPECT_FALSE(alive(pid));
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left, not even a zombie
}

TEST_F(EngineDialogue, ChildGetsNoStrayDescriptors) {
    const std::string path = scriptedEngine(dir, "on isready\n@fds " + (dir / "fds.txt") + "\nreadyok\n");
    // The child may inherit what this process holds open without close-on-exec (its
    // standard streams and whatever the test was started with), and nothing else: not
    // the pipe ends the runner keeps, not the debug log.
    std::set<std::string> inherited;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) inherited.insert(std::to_string(fd));
    }
    Engine engine(path);
    engine.openLog(dir / "log.txt");
    engine.start();
    engine.handshake(1, 1, false, false);
    engine.quit();
    const auto listed = lines(readFile(dir / "fds.txt"));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), inherited);
}

TEST_F(EngineDialogue, FloodedStandardErrorDoesNotBlock) {
    const std::string path = scriptedEngine(dir, "on go\n@flood 4000000\nbestmove e2e4\n");
    // The runner's standard error goes to a file here, so that the test output stays readable.
    const int saved = dup(2);
    const int sink = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(sink, 2);
    close(sink);
    Engine engine(path);
    engine.start();
    engine.handshake(1, 1, false, false);
    Chrono chrono{};
    engine.go("", chrono);
    const Move mv = engine.awaitBestMove(chrono, false);
    engine.quit();
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(mv, fromPan("e2e4"));
}

TEST_F(EngineDialogue, DebugLog) {
    const std::string path = scriptedEngine(dir, "on uci\nid name Logged\nuciok\n");
    Engine engine(path);
    engine.openLog(dir / "log.txt");
    engine.start();
    engine.handshake(1, 1, false, false);
    engine.quit();
    std::fclose(engine.log);
    engine.log = nullptr;
    EXPECT_EQ(readFile(dir / "log.txt"), path + "< uci\n" + path + "> id name Logged\nLogged> uciok\nLogged< isready\n" +
                                             "Logged> readyok\nLogged< isready\nLogged> readyok\nLogged< quit\n");
}

// Every wait but that for a search without a move time has a bound: past it the engine
// is taken for hung. The bound under test is shortened here (the runner's own are
// seconds); the waits that must succeed keep the runner's, so that a busy machine
// cannot end them.
TEST_F(EngineDialogue, EveryWaitButAnUnlimitedSearchIsBounded) {
    const auto brief = std::chrono::milliseconds(300);
    const auto started = [&](const std::string& script) {
        auto engine = std::make_unique<Engine>(scriptedEngine(dir, record() + script));
        engine->start();
        return engine;
    };
    const auto timeoutOf = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const EngineTimeout& e) {
            return e.what();
        }
        return "no time-out";
    };
    Chrono chrono{};
    // A search of 50 ms that the engine never answers, "stop" or not.
    const auto expectHungSearch = [&](Engine& engine) {
        engine.handshake(1, 1, false, false);
        engine.patience.overrun = engine.patience.afterStop = brief;
        engine.go(" movetime 50", chrono);
        EXPECT_EQ(timeoutOf([&] { engine.awaitBestMove(chrono, false, 0.05); }),
                  "the engine 'scripted' sent no \"bestmove\" within its move time and 0.3 s, nor within 0.3 s of "
                  "\"stop\"");
    };
    {
        auto engine = started("on uci\nid name mute\n");
        engine->patience.ready = brief;
        // The name is the engine's own once its "id name" line has come in time.
        const std::string why = timeoutOf([&] { engine->handshake(1, 1, false, false); });
        EXPECT_TRUE(why.ends_with(" sent no \"uciok\" within 0.3 s of \"uci\"")) << why;
    }
    {
        auto engine = started("on isready\nreadyok\non isready\nreadyok\non isready\n");
        engine->handshake(1, 1, false, false);
        engine->patience.ready = brief;
        EXPECT_EQ(timeoutOf([&] { engine->waitReady(); }),
                  "the engine 'scripted' sent no \"readyok\" within 0.3 s of \"isready\"");
    }
    {
        auto engine = started("on go\n");
        expectHungSearch(*engine);
        EXPECT_EQ(received(dir).back(), "stop");
    }
    {
        // An engine that writes on and on, but not what is awaited.
        auto engine = started("on uci\nid name chatty\n@forever id author chatty\n");
        engine->patience.ready = brief;
        const std::string why = timeoutOf([&] { engine->handshake(1, 1, false, false); });
        EXPECT_TRUE(why.ends_with(" sent no \"uciok\" within 0.3 s of \"uci\"")) << why;
        engine = started("on go\n@forever info depth 1 score cp 0 time 1 nodes 1 pv e2e4\n");
        expectHungSearch(*engine);
    }
    {
        // Longer than every bound above, and still waited for.
        auto engine = started("on go\n@sleep 1500\nbestmove e2e4\n");
        engine->handshake(1, 1, false, false);
        engine->patience.ready = engine->patience.overrun = engine->patience.afterStop = brief;
        engine->go(" depth 30", chrono);
        EXPECT_EQ(engine->awaitBestMove(chrono, false), fromPan("e2e4"));
        engine->quit();
    }
}

// An engine that ignores "quit", the end of its input and SIGTERM is ended after the
// grace "quit" gives, and reaped.
TEST_F(EngineDialogue, QuitEndsAnEngineThatIgnoresIt) {
    const std::string path = scriptedEngine(dir, "stubborn\npidfile " + (dir / "pid.txt") + "\non quit\n");
    Engine engine(path);
    engine.patience.afterQuit = std::chrono::milliseconds(200);
    engine.start();
    engine.handshake(1, 1, false, false);
    const pid_t pid = engine.pid;
    engine.quit();
    EXPECT_EQ(engine.pid, -1);
    EXPECT_FALSE(alive(pid));
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// The way out of a signal handler ends and reaps every engine still running, one that
// ignores SIGTERM too; the engines' own ends afterwards find nothing left to do.
TEST_F(EngineDialogue, EndAllEndsEveryEngine) {
    Engine plain(scriptedEngine(dir, "", "plain")), stubborn(scriptedEngine(dir, "stubborn\n", "stubborn"));
    plain.start();
    stubborn.start();
    stubborn.handshake(1, 1, false, false);  // its SIGTERM is ignored by now
    const pid_t pids[] = {plain.pid, stubborn.pid};
    endAllChildren();
    for (const pid_t pid : pids) EXPECT_FALSE(alive(pid));
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    plain.stop();
    stubborn.quit();
    EXPECT_EQ(plain.pid, -1);
    EXPECT_EQ(stubborn.pid, -1);
}
