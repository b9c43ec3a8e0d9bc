// How a run of the kovalt program ends when things go wrong around it: an engine that
// stops answering, an interrupt, an output that closes, positions no game reaches, and
// engine texts that are wider or stranger than the common ones. Every test runs the real
// program with an engine script of its own, and every wait has a generous bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

#include "client/engine.hpp"
#include "hasty_patience.hpp"
#include "runner_helpers.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const std::string program = binaryDir() + "/kovalt";
const std::string banner =
    "*** " + program + " threads: 1 depth: 127 time: inf, nodes: 18446744073709551615 memory: 256 MB ***\n";

// Answers a search at once with e2e4.
const std::string answer = "info depth 3 score cp 25 time 40 nodes 4000 pv e2e4 e7e5\nbestmove e2e4\n";
const std::string found = "found e4; expected = [\"e4\"]:  ";

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

class KovaltEnds : public ScriptedRun {
protected:
    const Engine::Patience patience{};

    // The engine is gone once the run is over; a moment is allowed for the kernel to
    // end an engine whose runner was killed.
    bool engineGone() { return goneWithin(enginePid(), Seconds(10)); }
};

}  // namespace

// An engine that answers two searches and then no more: the third gets "stop" once its
// move time and the overrun have passed, and without an answer to that either the run
// ends with the place it hung at, the two results written.
TEST_F(KovaltEnds, EngineThatStopsAnsweringEndsTheRun) {
    const struct {
        const char* what;
        std::string third;
    } engines[] = {
        {"reads on", "on go\n"},
        {"reads no more", "on go\n@sleep 600000\n"},
    };
    const std::string epd = file(repeated(std::string(start) + " bm e4;\n", 6));
    for (const auto& e : engines) {
        std::filesystem::remove(dir / "record.txt");
        const std::string path = engine("on go\n" + answer + "on go\n" + answer + e.third);
        const Outcome r = run({"-e", path, "-f", epd, "--movetime", "0.2"});
        EXPECT_EQ(r.status, 1) << e.what;
        EXPECT_EQ(r.err, "error: " + epd + ":3: the engine 'scripted' sent no \"bestmove\" within its move time and 1 s, "
                                           "nor within 5 s of \"stop\"\n")
            << e.what;
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), 4u) << e.what << "\n" << r.out;
        EXPECT_EQ(out[2], found + "1 best moves found / 1 problems (100.00%);");
        EXPECT_EQ(out[3], found + "2 best moves found / 2 problems (100.00%);");
        EXPECT_TRUE(engineGone()) << e.what;
        const auto sent = received();
        EXPECT_EQ(count(sent, "go movetime 200"), 3u) << e.what;
        if (e.third == "on go\n") {
            EXPECT_EQ(sent.back(), "stop");
        }
    }
}

// An engine that overruns its move time but answers "stop" is judged as usual.
TEST_F(KovaltEnds, EngineThatAnswersStopIsJudged) {
    const std::string path = engine("on go\non stop\n" + answer);
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n"), "--movetime", "0.1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines(r.out)[2], found + "1 best moves found / 1 problems (100.00%);");
    EXPECT_EQ(count(received(), "stop"), 1u);
}

// The handshake has a bound of its own.
TEST_F(KovaltEnds, EngineThatNeverSaysUciok) {
    const std::string path = engine("on uci\nid name mute\n");
    const Outcome r = runKovalt(dir, {"-e", path, "-f", file(std::string(start) + " bm e4;\n")}, program,
                                patience.ready + runLimit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "error: the engine 'mute' sent no \"uciok\" within 60 s of \"uci\"\n");
    EXPECT_TRUE(engineGone());
}

// The run is stopped, as by Ctrl-Z, with its engine while the engine works on an answer,
// for longer than the bound on that answer, then continued: the time stopped does not
// count, and the answer is judged. The bounds on "uciok" and "readyok" are those of the
// hasty program (2 s instead of a minute); the one after "stop" is the runner's.
TEST_F(KovaltEnds, PausedRunIsNotChargedToTheEngine) {
    const std::string hasty = binaryDir() + "/tests/hasty_kovalt";
    const auto seconds = [](auto d) { return std::chrono::duration_cast<Seconds>(d); };
    const struct {
        const char* what;
        std::string program, script, awaited;
        size_t times;  // the engine has received `awaited` that often when the run is stopped
        std::vector<std::string> options;
        Seconds bound;
    } cases[] = {
        {"uciok", hasty, "on uci\n@sleep 1000\nid name scripted\nuciok\non go\n" + answer, "uci", 1, {},
         seconds(hastyPatience().ready)},
        {"readyok after the position", hasty,
         "on isready\nreadyok\non isready\nreadyok\non isready\nreadyok\non isready\n@sleep 1000\nreadyok\n"
         "on isready\nreadyok\non go\n" + answer,
         "isready", 4, {}, seconds(hastyPatience().ready)},
        {"bestmove after stop", program, "on go\non stop\n@sleep 3000\n" + answer, "stop", 1, {"--movetime", "0.1"},
         seconds(patience.afterStop)},
    };
    const std::string epd = file(std::string(start) + " bm e4;\n");
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "record.txt");
        std::filesystem::remove(dir / "pid.txt");
        std::vector<std::string> arguments{"-e", engine(c.script), "-f", epd};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const pid_t runner = startKovalt(dir, arguments, -1, c.program, true);
        ASSERT_GT(runner, 0);
        EXPECT_TRUE(holdsWithin([&] { return count(received(), c.awaited) == c.times; }, runLimit)) << c.what;
        kill(-runner, SIGSTOP);
        std::this_thread::sleep_for(c.bound + Seconds(2));
        kill(-runner, SIGCONT);
        const Outcome r = finishKovalt(dir, runner);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), 5u) << c.what << "\n" << r.out;
        EXPECT_EQ(out[2], found + "1 best moves found / 1 problems (100.00%);") << c.what;
        EXPECT_TRUE(engineGone()) << c.what;
    }
}

// A "readyok" after the options is waited for longer the larger the Hash: an honest
// engine that takes its time to make a large table is judged, and the same engine with
// a smaller Hash, slower than its bound, still ends the run. The hasty program's bound
// is 2 s and 2 s more for each GB.
TEST_F(KovaltEnds, SlowReadyokAfterALargeHash) {
    const std::string hasty = binaryDir() + "/tests/hasty_kovalt";
    const std::string path = engine(
        "on uci\nid name scripted\noption name Hash type spin default 16 min 1 max 65536\nuciok\n"
        "on isready\nreadyok\non isready\n@sleep 6000\nreadyok\non isready\nreadyok\non go\n" + answer);
    const std::string epd = file(std::string(start) + " bm e4;\n");
    {
        const Outcome r = runKovalt(dir, {"-e", path, "-f", epd, "-H", "8192"}, hasty);  // 18 s
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), 5u) << r.out;
        EXPECT_EQ(out[2], found + "1 best moves found / 1 problems (100.00%);");
        EXPECT_EQ(count(received(), "setoption name Hash value 8192"), 1u);
    }
    std::filesystem::remove(dir / "record.txt");
    const Outcome r = runKovalt(dir, {"-e", path, "-f", epd, "-H", "1024"}, hasty);  // 4 s
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: the engine 'scripted' sent no \"readyok\" within 4 s of \"isready\"\n");
    EXPECT_EQ(count(received(), "go"), 0u);
    EXPECT_TRUE(engineGone());
}

// Thousands of lines that are not sent, before one position, to an engine whose clear
// of its table takes a while: the lines cost it nothing, and the "readyok" after the
// position, which the hasty program waits 2 s for, answers the one clear that goes
// before it. A clear for every line would take the engine 20 s to work through.
TEST_F(KovaltEnds, LinesThatAreNotSentCostTheEngineNothing) {
    const std::string hasty = binaryDir() + "/tests/hasty_kovalt";
    const std::string path = engine("on uci\nid name scripted\noption name Clear Hash type button\nuciok\n"
                                    "on setoption\n@sleep 10\non go\n" + answer);
    const std::string epd = file(repeated("# a position left out\n\n", 1000) + start + " bm e4;\n");
    const Outcome r = runKovalt(dir, {"-e", path, "-f", epd}, hasty);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_EQ(out[2], found + "1 best moves found / 1 problems (100.00%);");
    EXPECT_EQ(count(received(), "setoption name Clear Hash"), 1u);
}

// An engine that ignores "quit", the end of its input and SIGTERM: the run still ends,
// with its summary written, and the engine with it.
TEST_F(KovaltEnds, EngineThatIgnoresQuit) {
    const std::string path = engine("stubborn\non quit\non go\n" + answer);
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(lines(r.out).back().starts_with("epd:  1 best moves found / 1 problems (100.00%);")) << r.out;
    EXPECT_EQ(received().back(), "quit");
    EXPECT_TRUE(engineGone());
}

// A signal to the runner alone, while its engine searches without reading its input:
// the engine is ended, then the runner by the signal, and the two positions judged
// before are written, the debug log in whole lines. An engine that ignores SIGTERM is
// ended all the same, and a runner that is killed outright takes its engine along.
TEST_F(KovaltEnds, SignalEndsTheEngineThenTheRunner) {
    const std::string epd = file(repeated(std::string(start) + " bm e4;\n", 4));
    for (const bool stubborn : {false, true}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            const std::string what = std::string(strsignal(signal)) + (stubborn ? ", stubborn engine" : "");
            std::filesystem::remove(dir / "record.txt");
            std::filesystem::remove(dir / "pid.txt");
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                if (entry.path().extension() == ".log") std::filesystem::remove(entry.path());
            const std::string path =
                engine((stubborn ? "stubborn\n" : "") + std::string("on go\n") + answer + "on go\n" + answer +
                       "on go\n@sleep 600000\n");
            const auto log = [&] {
                for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                    if (entry.path().extension() == ".log") return readFile(entry.path());
                return std::string();
            };
            const pid_t runner = startKovalt(dir, {"-e", path, "-f", epd, "--debug"});
            ASSERT_GT(runner, 0);
            // The third search has begun, and the log already shows it.
            const bool searching = holdsWithin(
                [&] { return count(received(), "go") == 3 && log().ends_with("scripted< go\n"); }, runLimit);
            EXPECT_TRUE(searching) << what << "\n" << log();
            kill(runner, signal);
            const Outcome r = finishKovalt(dir, runner);
            EXPECT_EQ(r.status, 128 + signal) << what;
            const auto out = lines(r.out);
            ASSERT_EQ(out.size(), 4u) << what << "\n" << r.out;
            EXPECT_EQ(out[3], found + "2 best moves found / 2 problems (100.00%);") << what;
            EXPECT_TRUE(engineGone()) << what;
            EXPECT_TRUE(log().ends_with("scripted< go\n")) << what << "\n" << log();
        }
    }
}

// The reader of the output goes away after two lines: the run ends at its next write,
// as a program writing to a closed pipe does, without a word, and the engine with it.
TEST_F(KovaltEnds, ClosedOutputEndsTheRun) {
    const std::string path = engine("on go\n@sleep 100\n" + answer);
    const int positions = 100;  // 10 s of searches
    const std::string epd = file(repeated(std::string(start) + " bm e4;\n", positions));
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t runner = startKovalt(dir, {"-e", path, "-f", epd}, ends[1]);
    close(ends[1]);
    ASSERT_GT(runner, 0);
    std::string got;
    for (int newlines = 0; newlines < 2;) {
        pollfd request{ends[0], POLLIN, 0};
        ASSERT_EQ(poll(&request, 1, static_cast<int>(runLimit.count() * 1000)), 1) << "no output in time";
        char c;
        ASSERT_EQ(read(ends[0], &c, 1), 1);
        got += c;
        if (c == '\n') ++newlines;
    }
    close(ends[0]);
    const Outcome r = finishKovalt(dir, runner);
    EXPECT_EQ(got, banner + "scripted used for analysis\n");
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.err, "");
    EXPECT_LT(count(received(), "go"), static_cast<size_t>(positions));
    EXPECT_TRUE(engineGone());
}

// An output that cannot take the text ends the run at its first write, said on
// standard error.
TEST_F(KovaltEnds, FullOutputEndsTheRun) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const std::string path = engine("on go\n" + answer);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const pid_t runner = startKovalt(dir, {"-e", path, "-f", file(std::string(start) + " bm e4;\n")}, full);
    close(full);
    const Outcome r = finishKovalt(dir, runner);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: cannot write to standard output: No space left on device\n");
    EXPECT_TRUE(engineGone());
}

// An output file that reaches the file-size limit (here 1024 bytes; SIGXFSZ at its
// default, which would end a runner that let it) fails the write that passes it: the
// run ends with the reason and status 1, the engine is ended, and every result line
// written before the failing one is whole in the file.
TEST_F(KovaltEnds, OutputPastAFileSizeLimitEndsTheRun) {
    constexpr int blocks = 2;  // of 512 bytes
    constexpr int positions = 40;  // their result lines pass the limit well before the end
    const std::string path = withoutFileSizeLimit(dir, engine("on go\n" + answer));
    const std::string epd = file(repeated(std::string(start) + " bm e4;\n", positions));
    const pid_t runner = startKovalt(dir, underFileSizeLimit(blocks, program, {"-e", path, "-f", epd}), -1, "/bin/sh");
    const Outcome r = finishKovalt(dir, runner);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: cannot write to standard output: File too large\n");
    EXPECT_TRUE(engineGone());
    EXPECT_EQ(r.out.size(), size_t(blocks) * 512);
    auto out = lines(r.out);
    ASSERT_GE(out.size(), 4u) << r.out;
    out.pop_back();  // the line the limit cut
    EXPECT_EQ(out[0] + "\n" + out[1] + "\n", banner + "scripted used for analysis\n");
    for (size_t i = 2; i < out.size(); ++i) {
        const std::string n = std::to_string(i - 1);
        EXPECT_EQ(out[i], found + n + " best moves found / " + n + " problems (100.00%);");
    }
    EXPECT_LT(count(received(), "go"), static_cast<size_t>(positions));
}

// Positions no game reaches are faults of the file's text: each is reported with its
// place, none is sent to the engine or judged, and the run goes on to its summary.
TEST_F(KovaltEnds, PositionsNoGameReachesAreNeitherSentNorJudged) {
    const std::string path = engine("on go\n" + answer);
    const std::string epd = sourceDir() + "/tests/data/unreachable.epd";
    const Outcome r = run({"-e", path, "-f", epd});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> reports;
    for (const auto& line : lines(r.err))
        if (line.starts_with(epd + ":")) reports.push_back(line.substr(epd.size() + 1));
    const auto refused = [](int line, const std::string& why) {
        return std::to_string(line) + ": no game reaches this position (" + why +
               "); it is neither sent to the engine nor judged";
    };
    EXPECT_EQ(reports, (std::vector<std::string>{
                           refused(4, "a pawn on the first or last rank"),
                           refused(5, "a pawn on the first or last rank"),
                           refused(7, "more than 16 men of a side"),
                           refused(8, "more promoted men than the side's missing pawns"),
                           refused(9, "side not to move in check"),
                           refused(10, "more than one king of a colour"),
                           refused(11, "missing king"),
                           refused(12, "more than 8 pawns of a side"),
                       }));
    const auto sent = received();
    EXPECT_EQ(count(sent, "go"), 3u);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.starts_with("position"); }),
              3);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 7u) << r.out;
    EXPECT_TRUE(out.back().starts_with("epd:  3 best moves found / 3 problems (100.00%); 12000 nodes in ")) << out.back();
}

// "dm 1" answered with the engine being mated in one is no mate found.
TEST_F(KovaltEnds, MateOfTheWrongSideIsNotFound) {
    const std::string path = engine("on go\ninfo depth 2 score mate -1 time 5 nodes 50 pv e2e4\nbestmove e2e4\n");
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " dm 1;\n")});
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_EQ(out[2], "found e4; mate in 1, not found:  0 mates found / 1 problems (0.00%);");
    EXPECT_TRUE(out[4].starts_with("epd:  0 mates found / 1 problems (0.00%);")) << out[4];
}

// Option bounds beyond 32 bits are read; an option line that does not read is noted in
// the debug log and passed over, and the run goes on.
TEST_F(KovaltEnds, WideAndUnreadableOptionLines) {
    const std::string path = engine(
        "on uci\nid name wide\n"
        "option name Hash type spin default 16 min 1 max 4294967296\n"
        "option name Threads type spin default 1 min 1 max many\n"
        "uciok\non go\n" + answer);
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n"), "-c", "4", "--debug"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto sent = received();
    EXPECT_EQ(count(sent, "setoption name Hash value 256"), 1u);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.starts_with("setoption name Threads"); }),
              0);
    EXPECT_EQ(count(sent, "go"), 1u);
    std::vector<std::string> log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".log") log = lines(readFile(entry.path()));
    const auto at = std::find(log.begin(), log.end(), "wide> option name Threads type spin default 1 min 1 max many");
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(*(at + 1), "wide# the option line above is passed over: conversion error: 'many' is not a 64-bit integer");
}
