// The kovalt program end to end, against the scripted engine.
#include "runner/kovalt.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hasty_patience.hpp"
#include "runner_helpers.hpp"
#include "usage_text.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

const std::string program = binaryDir() + "/kovalt";
const std::string banner =
    "*** " + program + " threads: 1 depth: 127 time: inf, nodes: 18446744073709551615 memory: 256 MB ***\n";
const std::string rule = std::string(66, '-') + "\n";
const std::string version = "Kovalt 1.0 (c) 2026 the Kovalt developers\n";

const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

std::string expectedUsage(const std::string& depth = "127", const std::string& loop = "1") {
    return kovalt::testing::usageText(program, depth, loop);
}

bool alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

class Kovalt : public ScriptedRun {};

// Answers every search at once with e2e4 and a scored line.
const std::string quick = "on go\ninfo depth 3 score cp 25 time 40 nodes 4000 pv e2e4 e7e5\nbestmove e2e4\n";

}  // namespace

// The help and the version line are asked for: status 0. A run without its engine or
// its test file is a usage error: what is missing, the usage and status 1.
TEST_F(Kovalt, HelpVersionAndMissingEngineOrFile) {
    const std::string path = engine(quick);
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, "", expectedUsage()},
        {{"-e", path, "-f", "x.epd", "--help", "--loop", "4"}, 0, "", expectedUsage("127", "4")},
        {{"--version"}, 0, version, ""},
        {{"-V", "--depth", "10"}, 0, version, ""},
        {{}, 1, "", "error: missing --engine and --file\n" + expectedUsage()},
        {{"stray", "words"}, 1, "",
         "error: 'stray' belongs to no option; an option takes one value at most\n" + expectedUsage()},
        {{"--help", "-f", "a.epd", "b.epd"}, 1, "",
         "error: 'b.epd' belongs to no option; an option takes one value at most\n" + expectedUsage()},
        {{"--file", "x.epd", "--depth", "10"}, 1, "", "error: missing --engine\n" + expectedUsage("10")},
        {{"-e", path}, 1, "", "error: missing --file\n" + expectedUsage()},
        {{"--version", "-e", path}, 1, version, "error: missing --file\n" + expectedUsage()},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(enginePid(), -1) << "no engine may be started";
}

// What can be found wrong without the engine ends the run before it starts: the test
// file, a file too large to hold for --loop or that cannot be read to its end, a word
// that belongs to no option, a negative or endless count or limit, the time bonus
// without a move time. A fault of the command line is followed by the usage.
TEST_F(Kovalt, RefusedBeforeTheEngineStarts) {
    const std::string path = engine(quick);
    const std::string epd = file(std::string(start) + " bm e4; c0 \"e4=10\";\n");
    const std::string bonus = "error: --bonus weighs the MEA points by the move time: it needs --movetime above 0\n";
    const std::string stray = "' belongs to no option; an option takes one value at most\n";
    // A file beyond what --loop holds: sparse, so that it costs no disk and, refused by
    // its size, no reading.
    const std::string big = file("", "big.epd");
    std::filesystem::resize_file(big, (uintmax_t{256} << 20) + 1);
    const std::string tooBig =
        "error: cannot hold the file '" + big + "' for --loop: it is larger than 256 MiB (run it with --loop 1, once "
        "for each pass)\n";
    const struct {
        std::string file;
        std::vector<std::string> options;
        std::string err;
        bool usage = true;
    } cases[] = {
        {dir / "missing.epd", {}, "error: cannot open the file '" + (dir / "missing.epd") + "': No such file or directory\n",
         false},
        {dir / "missing.epd", {"--loop", "0"},
         "error: cannot open the file '" + (dir / "missing.epd") + "': No such file or directory\n", false},
        {dir.path().string(), {}, "error: cannot open the file '" + dir.path().string() + "': Is a directory\n", false},
        {epd + "/x", {}, "error: cannot open the file '" + epd + "/x': Not a directory\n", false},
        {big, {"--loop", "2"}, tooBig, false},
        {epd, {"b.epd"}, "error: 'b.epd" + stray},
        {epd, {"-t", "0.5", "1"}, "error: '1" + stray},
        {epd, {"-t", "nan"}, "error: --movetime must be a finite number: nan\n"},
        {epd, {"--movetime=inf"}, "error: --movetime must be a finite number: inf\n"},
        {epd, {"--speed", "3"}, "error: Unrecognized option --speed\n"},
        {epd, {"--loop", "-1"}, "error: --loop must not be negative: -1\n"},
        {epd, {"--depth", "-1"}, "error: --depth must not be negative: -1\n"},
        {epd, {"--movetime", "-1"}, "error: --movetime must not be negative: -1\n"},
        {epd, {"--nodes", "-1"}, "error: --nodes must not be negative: -1\n"},
        {epd, {"--hash", "-5"}, "error: --hash must not be negative: -5\n"},
        {epd, {"-c", "-1"}, "error: --cpu must not be negative: -1\n"},
        {epd, {"--MEA", "--bonus"}, bonus},
        {epd, {"-M", "-b", "-d", "127", "-t", "0"}, bonus},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"-e", path, "-f", c.file};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(joined(arguments));
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        if (c.usage) {
            // The usage shows the values read (--MEA true), checked elsewhere line by line.
            EXPECT_TRUE(r.err.starts_with(c.err + program + " --engine|-e <chess engine>")) << r.err;
            EXPECT_TRUE(r.err.ends_with("Show version number\n")) << r.err;
        } else {
            EXPECT_EQ(r.err, c.err);
        }
    }
    // A file that fails part-way: the kernel refuses to read the first page of a
    // process's memory, which is not mapped.
    if (std::filesystem::exists("/proc/self/mem")) {
        const Outcome r = run({"-e", path, "-f", "/proc/self/mem", "--loop", "2"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: cannot read the file '/proc/self/mem': Input/output error\n");
    }
    // The engine writes its process id as it starts.
    EXPECT_EQ(enginePid(), -1) << "no engine may be started";
    EXPECT_FALSE(std::filesystem::exists(dir / "record.txt"));
}

// A command line that does not read: what is wrong, then the usage with the defaults.
TEST_F(Kovalt, OptionErrors) {
    const Outcome unknown = run({"--speed", "3"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "error: Unrecognized option --speed\n" + expectedUsage());
    const Outcome missing = run({"-e", "x", "-f"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: Missing value for argument -f\n" + expectedUsage());
    const Outcome bad = run({"-e", "x", "-f", "y", "--depth", "deep"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "error: --depth: conversion error: 'deep' is not a 32-bit integer\n" + expectedUsage());
    EXPECT_EQ(bad.out, "");
}

TEST_F(Kovalt, VersionThenBannerThenRun) {
    const std::string path = engine("on uci\nid name Quick One\nuciok\n" + quick);
    const Outcome r = run({"-V", "-e", path, "-f", file(std::string(start) + " bm e4;\n")});
    EXPECT_EQ(r.status, 0);
    const std::string expected = version + banner +
                                 "Quick One used for analysis\n"
                                 "found e4; expected = [\"e4\"]:  1 best moves found / 1 problems (100.00%);\n" +
                                 rule + "epd:  1 best moves found / 1 problems (100.00%); 4000 nodes in ";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    EXPECT_TRUE(r.out.ends_with(" nps), depth = 3.00, locktime = 0.040s\n")) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(Kovalt, BannerShowsTheOptions) {
    const std::string path = engine(quick);
    const Outcome r = run({"-e", path, "-f", file(""), "-c", "4", "-d", "12", "-t", "2.5", "-n", "1000", "-H", "32"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out)[0], "*** " + program + " threads: 4 depth: 12 time: 2.5, nodes: 1000 memory: 32 MB ***");
}

// A run that judges no position still ends with its summary, and that reads 0, not nan.
TEST_F(Kovalt, LoopZeroJudgesNothing) {
    const std::string path = engine(quick);
    const std::string empty = banner + "scripted used for analysis\n" + rule +
                              "epd:  0 nodes in 0.000s (0 nps), depth = 0.00, locktime = 0.000s\n";
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n"), "--loop", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, empty);
    EXPECT_EQ(received(), (std::vector<std::string>{"uci", "isready", "isready", "quit"}));
    const Outcome comments = run({"-e", path, "-f", file("# only\n  # comments\n", "comments.epd")});
    EXPECT_EQ(comments.status, 0);
    EXPECT_EQ(comments.out, empty);
    EXPECT_EQ(comments.err, "");
}

TEST_F(Kovalt, LoopThreeCountsEveryLineThreeTimes) {
    const std::string path = engine(quick);
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n" + start + " bm d4;\n"), "-l", "3"});
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[7], "found e4; expected = [\"d4\"]:  3 best moves found / 6 problems (50.00%);");
    EXPECT_TRUE(out[9].starts_with("epd:  3 best moves found / 6 problems (50.00%); 24000 nodes in ")) << out[9];
    EXPECT_EQ(count(received(), "go"), 6u);
    EXPECT_EQ(count(received(), "ucinewgame"), 6u);
}

// Every pass of --loop judges every line, also of a file that gives its lines once: a
// pipe (as "<(...)" makes) or a FIFO. The file is read before the engine starts.
TEST_F(Kovalt, EveryPassJudgesEveryLineOfAPipeOrAFifo) {
    const std::string path = engine(quick);
    const std::string text = std::string(start) + " bm e4;\n" + start + " bm d4;\n";
    const std::string fifo = dir / "suite.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "FIFO" : "pipe");
        std::filesystem::remove(dir / "record.txt");
        int ends[2] = {-1, -1};
        std::string source = fifo;
        if (!named) {
            // The lines wait in the pipe, whose read end the runner inherits.
            ASSERT_EQ(pipe(ends), 0);
            ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            close(ends[1]);
            source = "/dev/fd/" + std::to_string(ends[0]);
        }
        const pid_t pid = startKovalt(dir, {"-e", path, "-f", source, "--loop", "3"});
        if (named) {
            // Written once, as a writer opens it when the runner has opened it to read.
            int fd = -1;
            EXPECT_TRUE(holdsWithin([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, runLimit));
            if (fd >= 0) {
                EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
                close(fd);
            }
        } else {
            close(ends[0]);
        }
        const Outcome r = finishKovalt(dir, pid);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), 10u) << r.out;
        EXPECT_EQ(out[7], "found e4; expected = [\"d4\"]:  3 best moves found / 6 problems (50.00%);");
        EXPECT_EQ(count(received(), "go"), 6u);
    }
}

TEST_F(Kovalt, GoLimitsAndTheTimeBonus) {
    // The engine settles on its move after 10 ms: within 1 % of 1.5 s, beyond 80 % of 1.5 ms.
    const std::string path = engine("on go\ninfo depth 3 score cp 25 time 10 nodes 4000 pv e2e4\nbestmove e2e4\n");
    const std::string epd = file(std::string(start) + " c0 \"e4=10, d4=8\";\n");
    struct Case {
        std::vector<std::string> options;
        std::string go;
        std::string mea;
    } cases[] = {
        {{"--depth", "127", "--movetime", "1.5"}, "go movetime 1500", "MEA: 30/30 (100.00%), 30/30 (100.00%)"},
        {{"--depth", "200"}, "go", "MEA: 10/10 (100.00%), 10/10 (100.00%)"},
        {{"--depth", "126"}, "go depth 126", "MEA: 10/10 (100.00%), 10/10 (100.00%)"},
        {{"--nodes", "5000"}, "go nodes 5000", "MEA: 10/10 (100.00%), 10/10 (100.00%)"},
        {{"--movetime", "1.5"}, "go movetime 1500", "MEA: 30/30 (100.00%), 30/30 (100.00%)"},
        {{"--movetime", "0.0015"}, "go movetime 1", "MEA: 10/30 (33.33%), 10/30 (33.33%)"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "record.txt");
        std::vector<std::string> arguments{"-e", path, "-f", epd, "-M", "-b"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(count(received(), c.go), 1u) << c.go;
        EXPECT_NE(r.out.find(c.mea + "\n"), std::string::npos) << c.go << "\n" << r.out;
    }
}

// A line ends with LF, CRLF or a CR alone (as old Mac editors save a file), in any mix:
// each file is judged exactly as its LF copy, with the same reports at the same line
// numbers, also when --loop holds it for several passes.
TEST_F(Kovalt, LinesCommentsAndCarriageReturns) {
    const std::string path = engine("on uci\noption name Clear Hash type button\nuciok\n" + quick);
    const std::string body = std::string(start) + " bm e4;\n#comment\n\n" + start + " 0 7 am e4;\n" +
                             "4k3/8/8/8/8/8/8/4K3 w - e6 bm Kd2;\n" +  // does not read: reported with its line
                             start + " bm Nf6 e4;\n";                 // Nf6 is no legal move: reported
    // Each line feed of the body written as the ending the case gives it, in turn.
    const auto ended = [&](std::vector<std::string> endings) {
        std::string text;
        size_t next = 0;
        for (char c : body) {
            if (c != '\n') {
                text += c;
                continue;
            }
            text += endings[next++ % endings.size()];
        }
        return text;
    };
    // The same, up to the measured times of the summary line.
    auto withoutSummary = [](const std::string& out) { return out.substr(0, out.rfind("epd: ")); };
    for (const char* loop : {"1", "2"}) {
        SCOPED_TRACE(std::string("--loop ") + loop);
        std::filesystem::remove(dir / "record.txt");
        const std::string epd = file(body);
        const Outcome lf = run({"-e", path, "-f", epd, "--loop", loop});
        const auto lfReceived = received();
        EXPECT_EQ(lf.status, 0);
        // The reports the other endings must give, each at its line.
        EXPECT_NE(lf.err.find(epd + ":5: the FEN does not read"), std::string::npos) << lf.err;
        EXPECT_NE(lf.err.find(epd + ":6: 'Nf6' in bm is no legal move of this position\n"), std::string::npos) << lf.err;
        const struct {
            const char* what;
            std::vector<std::string> endings;
        } cases[] = {
            {"CRLF", {"\r\n"}},
            {"CR", {"\r"}},
            {"CR, LF and CRLF mixed", {"\r", "\n", "\r\n"}},
            {"CRLF and CR mixed", {"\r\n", "\r"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::filesystem::remove(dir / "record.txt");
            const Outcome other = run({"-e", path, "-f", file(ended(c.endings)), "--loop", loop});
            EXPECT_EQ(other.status, 0);
            EXPECT_EQ(withoutSummary(other.out), withoutSummary(lf.out));
            EXPECT_EQ(other.err, lf.err);
            EXPECT_EQ(received(), lfReceived);
            EXPECT_EQ(lines(other.out)[3], "found e4; unexpected = [\"e4\"]:  1 best moves found / 1 problems (100.00%); "
                                           "1 bad Moves found / 1 problems (100.00%);");
        }
        // The engine is reset before each position it searches, not for a comment or a
        // blank line.
        const size_t passes = std::stoul(loop);
        EXPECT_EQ(count(lfReceived, "setoption name Clear Hash"), 3 * passes);
        EXPECT_EQ(count(lfReceived, "ucinewgame"), 0u);
        EXPECT_EQ(count(lfReceived, "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 7"), passes);
    }
}

// Blank lines and comments, also those led by blanks, hold no position: nothing is
// reported, sent or judged for them, and the engine is not reset for them.
TEST_F(Kovalt, BlankAndIndentedCommentLinesHoldNoPosition) {
    const std::string path = engine(quick);
    const Outcome r = run({"-e", path, "-f", file("   \n  # indented\n\t#tab\n" + std::string(start) + " bm e4;\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(count(received(), "ucinewgame"), 1u);
    EXPECT_EQ(count(received(), "go"), 1u);
    EXPECT_EQ(lines(r.out)[2], "found e4; expected = [\"e4\"]:  1 best moves found / 1 problems (100.00%);");
}

// A line that is not sent costs the engine nothing: comments, blank lines, FENs that do
// not read, positions no game reaches and positions without a legal move get no reset.
// Each position sent is reset right before it, as before, with either kind of reset.
TEST_F(Kovalt, OnlyAPositionTheEngineSearchesIsReset) {
    const std::string text = "# a comment\n\n  # indented\n"
                             "4k3/8/8/8/8/8/8/4K3 w - e6 bm Kd2;\n"  // does not read
                             "4k3/8/8/8/8/8/8/4K2P w - - bm Kd2;\n"  // no game reaches it
                             "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - bm e4;\n"  // mate
                             + std::string(start) + " bm e4;\n# another\n\n" + start + " 0 7 bm d4;\n#\n";
    const struct {
        const char* what;
        std::string uci;                  // the engine's answer to "uci"
        std::vector<std::string> reset;   // the lines of one reset
    } engines[] = {
        {"Clear Hash", "on uci\nid name scripted\noption name Clear Hash type button\nuciok\n",
         {"setoption name Clear Hash"}},
        {"ucinewgame", "", {"ucinewgame", "isready"}},
    };
    const std::string epd = file(text);
    for (const auto& e : engines) {
        SCOPED_TRACE(e.what);
        std::filesystem::remove(dir / "record.txt");
        const Outcome r = run({"-e", engine(e.uci + quick), "-f", epd});
        EXPECT_EQ(r.status, 0);
        const auto sent = received();
        EXPECT_EQ(count(sent, e.reset[0]), 2u);
        for (size_t i = 0; i < sent.size(); ++i) {
            if (!sent[i].starts_with("position ")) continue;
            ASSERT_GE(i, e.reset.size());
            EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<ptrdiff_t>(i - e.reset.size()),
                                               sent.begin() + static_cast<ptrdiff_t>(i)),
                      e.reset)
                << sent[i];
        }
        EXPECT_EQ(count(sent, "go"), 2u);
    }
}

TEST_F(Kovalt, VerboseOutput) {
    const std::string path = engine(
        "on go\n"
        "info depth 1 score cp 35 time 250 nodes 123456 pv e2e4\n"
        "info string ignored\n"
        "info depth 2 multipv 2 score mate -2 time 90000000 nodes 1500000 pv d2d4\n"
        "bestmove e2e4 ponder e7e5\n");
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n"), "-v"});
    EXPECT_EQ(r.status, 0);
    const std::string expected = banner + "scripted used for analysis\n\n" +
        "  a b c d e f g h\n"
        "8 \u265c \u265e \u265d \u265b \u265a \u265d \u265e \u265c 8\n"
        "7 \u265f \u265f \u265f \u265f \u265f \u265f \u265f \u265f 7\n"
        "6 . . . . . . . . 6\n"
        "5 . . . . . . . . 5\n"
        "4 . . . . . . . . 4\n"
        "3 . . . . . . . . 3\n"
        "2 \u2659 \u2659 \u2659 \u2659 \u2659 \u2659 \u2659 \u2659 2\n"
        "1 \u2656 \u2658 \u2657 \u2655 \u2654 \u2657 \u2658 \u2656 1\n"
        "  a b c d e f g h\n"
        "w KQkq move 1, fifty 0 [K:e1, k:e8]\n\n"
        "depth mpv score     nodes       time     speed  pv\n" + std::string(54, '-') + "\n" +
        "  1   1   +0.35  123.456K  00:00.250  493.824K  1.e4 \n"
        "  2   2   -M-2      1.500M  1d 01:00:00.000       17   1.d4 \n"
        "bestmove e4\n"
        "found e4; expected = [\"e4\"]:  1 best moves found / 1 problems (100.00%);\n";
    ASSERT_GE(r.out.size(), expected.size());
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    const auto out = lines(r.out);
    EXPECT_TRUE(std::regex_match(out[out.size() - 3],
                                 std::regex(R"(total: 123456 nodes in \d\.\d{3}s : \d+ nps, depth = 1\.00, avg time = 0\.250s)")))
        << out[out.size() - 3];
}

TEST_F(Kovalt, DebugLog) {
    const std::string path = engine(quick);
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + "\n"), "--debug"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::filesystem::path> logs;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (std::regex_match(entry.path().filename().string(), std::regex(R"(kovalt-\d+\.log)"))) logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    const auto log = lines(readFile(logs[0]));
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], path + "< uci");
    EXPECT_EQ(log[1], path + "> id name scripted");
    EXPECT_EQ(log[2], "scripted> uciok");
    EXPECT_EQ(log.back(), "scripted< quit");
    // The debug mode is switched on as UCI writes it, with the word "on".
    EXPECT_EQ(count(received(), "debug on"), 1u);
    EXPECT_EQ(count(received(), "debug"), 0u);
}

// An error once the engine runs ends it, even one that ignores the end of its input and
// SIGTERM: here the engine never answers "isready" and the hasty program stops waiting.
TEST_F(Kovalt, StubbornEngineIsEndedAfterAnError) {
    const std::string path = engine("stubborn\non isready\n");
    const Outcome r = runKovalt(dir, {"-e", path, "-f", file(std::string(start) + " bm e4;\n")},
                                binaryDir() + "/tests/hasty_kovalt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sent no \"readyok\""), std::string::npos) << r.err;
    EXPECT_NE(enginePid(), -1);
    EXPECT_FALSE(alive(enginePid()));
}

TEST_F(Kovalt, InvalidUtf8IsReportedAndTakenAsItIs) {
    const std::string path = engine(quick);
    const std::string epd = file(std::string(start) + " bm e4;\n" + start + " bm e4; id \"\xff\xfe\";\n# \xff\n");
    const Outcome r = run({"-e", path, "-f", epd});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, epd + ":2: not valid UTF-8; its bytes are taken as they are\n");
    EXPECT_EQ(count(received(), "go"), 2u);
    EXPECT_NE(r.out.find("epd:  2 best moves found / 2 problems (100.00%);"), std::string::npos) << r.out;
    EXPECT_FALSE(alive(enginePid()));
}

// Every kind of fault of the file's own text, one a line between good lines: the run
// goes to its end, each fault is reported once, every line whose FEN reads is judged
// and none whose FEN does not read is sent, judged or counted.
TEST_F(Kovalt, FaultsOfTheFilesTextNeverEndTheRun) {
    const std::string path = engine(quick);
    const std::string epd = sourceDir() + "/tests/data/bad-lines.epd";
    const auto text = lines(readFile(epd));
    const std::string at = epd + ":";
    // The reader's report and the runner's for a line whose FEN does not read.
    const auto unread = [&](int line, const std::string& reason, size_t column) {
        return "error Bad FEN! " + reason + ":\n" + text[line - 1] + "\n" + std::string(column, '-') + "^\n" + at +
               std::to_string(line) + ": the FEN does not read (" + reason + "); it is neither sent to the engine nor judged\n";
    };
    // Where the en-passant word starts: after three words and their blanks.
    const auto enpassantColumn = [&](int line) {
        size_t column = 0;
        for (int blanks = 0; blanks < 3; ++column) blanks += text[line - 1][column] == ' ';
        return column;
    };
    for (const bool quiet : {false, true}) {
        std::filesystem::remove(dir / "record.txt");
        std::vector<std::string> arguments{"-e", path, "-f", epd, "--MEA"};
        if (quiet) arguments.push_back("--quiet");
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, at + "5: not valid UTF-8; its bytes are taken as they are\n" +
                             at + "5: 'S\xf6ren - Bj\xf6rn' in c0 has no \"=\" and no points: it is passed over\n" +
                             at + "5: 'club match' in c0 has no \"=\" and no points: it is passed over\n" +
                             at + "7: 'Smith vs Jones' in c0 is not a number of points: the item ' see game=Smith vs Jones' "
                                   "is passed over\n" +
                             at + "9: the halfmove clock is above 127; it is taken as 127\n" +
                             at + "10: the move number is beyond 1000000000 either way; it is held at that bound\n" +
                             unread(11, "bad halfmove clock", 53) +
                             at + "12: 'mate' in dm is not a number of moves: no mate verdict for this position\n" +
                             unread(16, "impossible enpassant", enpassantColumn(16)) +
                             unread(17, "impossible enpassant", enpassantColumn(17)) +
                             unread(18, "impossible enpassant", enpassantColumn(18)) + unread(19, "bad piece", 0));
        const auto sent = received();
        EXPECT_EQ(count(sent, "go"), 10u);
        EXPECT_EQ(count(sent, "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 127 1"), 1u);
        EXPECT_EQ(count(sent, "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1000000000"), 1u);
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.starts_with("position fen 4k3"); }),
                  0);
        const auto out = lines(r.out);
        ASSERT_FALSE(out.empty());
        // The c0 of the lines left out adds nothing to the maximum.
        EXPECT_TRUE(out.back().starts_with("epd:  8 best moves found / 10 problems (80.00%); 1 bad Moves found / 1 "
                                           "problems (100.00%); 40000 nodes in "))
            << out.back();
        EXPECT_TRUE(out.back().ends_with(", MEA:25/30 (83.33%)")) << out.back();
        if (!quiet) {
            EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("found "); }),
                      10);
            EXPECT_EQ(out[8], "found e4; expected = [\"e4\"]:  3 best moves found / 4 problems (75.00%);");
            EXPECT_EQ(out[9], "MEA: 10/10 (100.00%), 25/30 (83.33%)");
        }
    }
}

TEST_F(Kovalt, EngineThatDiesInTheMiddleOfASearch) {
    const std::string path = engine("on go\ninfo depth 1 score cp 1 time 1 nodes 1 pv e2e4\n@exit 9\n");
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: the engine 'scripted' has ended its output\n");
}

TEST_F(Kovalt, EngineThatCannotBeStarted) {
    const Outcome r = run({"-e", dir / "nothing-here", "-f", file("")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "error: cannot start the engine '" + (dir / "nothing-here") + "': No such file or directory\n");
}

TEST_F(Kovalt, EngineFloodingStandardError) {
    const std::string path = engine("on go\n@flood 3000000\nbestmove e2e4\n");
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + "\n" + start + "\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.size(), 6000000u);
}

// A field of an "info" line that does not read costs that field only: it is noted in
// the debug log under the line, the rest of the line counts and the run goes on.
TEST_F(Kovalt, UnreadableInfoFieldsArePassedOver) {
    const struct {
        std::string line;
        std::string note;     // after "the info line above is passed over: "; empty for none
        std::string summary;  // what the summary then shows
    } cases[] = {
        {"info depth abc score cp 5 time 10 nodes 100 pv e2e4", "'depth abc': conversion error: 'abc' is not a 64-bit integer",
         " 100 nodes in .*, depth = 0\\.00, locktime = 0\\.010s"},
        // Without a score the line is not taken at all, as any line without one.
        {"info depth 3 score cp 12x time 10 nodes 100 pv e2e4", "'cp 12x': conversion error: '12x' is not a 64-bit integer",
         " 0 nodes in .*, depth = 0\\.00, locktime = .*"},
        {"info depth 3 score cp 99999999999999999999 time 10 nodes 100 pv e2e4",
         "'cp 99999999999999999999': conversion error: '99999999999999999999' is not a 64-bit integer",
         " 0 nodes in .*, depth = 0\\.00, locktime = .*"},
        {"info depth 3 score cp 5 time 10 nodes -1 pv e2e4",
         "'nodes -1': conversion error: '-1' is not an unsigned 64-bit integer",
         " 0 nodes in .*, depth = 3\\.00, locktime = 0\\.010s"},
        // A time before "go" is none: the line counts when it came, never before the
        // search began.
        {"info depth 3 score cp 5 time -50 nodes 100 pv e2e4",
         "'time -50': conversion error: '-50' is not a number of milliseconds, 0 or more",
         " 100 nodes in .*, depth = 3\\.00, locktime = \\d+\\.\\d{3}s"},
        // 2^31 milliseconds read: 64 bits wide.
        {"info depth 3 score cp 5 time 2147483648 nodes 100 pv e2e4", "",
         " 100 nodes in .*, depth = 3\\.00, locktime = 2147483\\.648s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".log") std::filesystem::remove(entry.path());
        const std::string path = engine("on go\n" + c.line + "\nbestmove e2e4\n");
        const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n"), "--debug"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), 5u) << r.out;
        EXPECT_TRUE(std::regex_match(out[4], std::regex("epd:  1 best moves found / 1 problems \\(100\\.00%\\);" + c.summary)))
            << out[4];
        std::vector<std::string> log;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".log") log = lines(readFile(entry.path()));
        const auto at = std::find(log.begin(), log.end(), "scripted> " + c.line);
        ASSERT_NE(at, log.end());
        ASSERT_NE(at + 1, log.end());
        if (c.note.empty()) EXPECT_FALSE((at + 1)->starts_with("scripted# ")) << *(at + 1);
        else EXPECT_EQ(*(at + 1), "scripted# a field of the info line above is passed over: " + c.note);
    }
}

// A debug log that cannot be made, or whose name is taken by anything but a regular
// file, ends the run before the engine is started, and nothing is written where the
// name points. The runner is started from a shell that puts something in the log's
// place and then becomes the runner, so that the log's name (after the process id) is
// known; what fails for root too: a link, a FIFO nobody reads (an open that waited for
// a reader would hang the run), a folder, or a current folder that has been removed.
TEST_F(Kovalt, DebugLogThatCannotBeMade) {
    const std::string path = engine(quick);
    const std::string epd = file(std::string(start) + " bm e4;\n");
    const std::string runner = "exec '" + program + "' -e '" + path + "' -f '" + epd + "' --debug";
    const struct {
        std::string shell;
        std::string reason;
    } cases[] = {
        {"echo keep > target.txt && ln -s target.txt kovalt-$$.log && " + runner,
         "a symbolic link, which a log never follows"},
        {"mkfifo kovalt-$$.log && " + runner, "not a regular file"},
        {"mkdir kovalt-$$.log && " + runner, "Is a directory"},
        {"mkdir gone && cd gone && rmdir ../gone && " + runner, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        const pid_t pid = startKovalt(dir, {"-c", c.shell}, -1, "/bin/sh");
        const Outcome r = finishKovalt(dir, pid);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, "error: cannot write the debug log 'kovalt-" + std::to_string(pid) + ".log': " + c.reason + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "record.txt"));  // the engine never ran
    }
    EXPECT_EQ(readFile(dir / "target.txt"), "keep\n");
}

// A debug log whose writes fail once the run is under way (here a file-size limit of
// 512 bytes, SIGXFSZ at its default, which would end a runner that let it) is said
// once on standard error, and the run goes on to its end. The runner's output goes
// through a pipe, which no size limit touches, and the engine lifts the limit for
// itself.
TEST_F(Kovalt, ADebugLogThatFailsLaterIsSaidOnceAndTheRunGoesOn) {
    const std::string unlimited = withoutFileSizeLimit(dir, engine(quick));
    constexpr int positions = 12;
    std::string epd;
    for (int i = 0; i < positions; ++i) epd += std::string(start) + " bm e4;\n";
    const std::string runner = "(ulimit -S -f 1; '" + program + "' -e '" + unlimited + "' -f '" + file(epd) +
                               "' --debug 2>&1; echo status $?) | cat";
    const pid_t pid = startKovalt(dir, {"-c", runner}, -1, "/bin/sh");
    const Outcome r = finishKovalt(dir, pid);
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "status 0") << r.out;
    const auto warning = std::regex(R"(warning: cannot write the debug log 'kovalt-\d+\.log': File too large; the run goes on without it)");
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [&](const std::string& l) { return std::regex_match(l, warning); }), 1)
        << r.out;
    EXPECT_NE(r.out.find(std::to_string(positions) + " best moves found / " + std::to_string(positions) + " problems"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(count(received(), "go"), size_t(positions));
    EXPECT_EQ(count(received(), "quit"), 1u);
}

TEST_F(Kovalt, IllegalEngineMove) {
    const std::string path = engine("on go\ninfo depth 1 score cp 1 time 1 nodes 1 pv e2e5 e7e5\nbestmove e2e5\n");
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm e4;\n"), "-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("00:00.001     1000   e2e5 e7e5 \nbestmove e2e5\nfound e2e5; expected = [\"e4\"]:  0 best"),
              std::string::npos)
        << r.out;
}

TEST_F(Kovalt, NoChildLeftInTheRunnersProcess) {
    // Outcome in this process, so that any child the runner leaves behind would be ours.
    const std::string path = engine(quick), silent = scriptedEngine(dir, "on isready\n", "silent");
    const std::string epd = file(std::string(start) + " bm e4;\n");
    const struct {
        std::string engine, file;
        int status;
    } cases[] = {{path, epd, 0}, {path, dir / "missing.epd", 1}, {silent, epd, 1}};
    for (const auto& c : cases) {
        std::vector<std::string> words{"kovalt", "-e", c.engine, "-f", c.file, "-q"};
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int status = kovaltMain(static_cast<int>(words.size()), argv.data(), hastyPatience());
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.engine << " " << c.file;
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST_F(Kovalt, PvOfMoreThan128MovesInTheTable) {
    std::string pv;
    for (int i = 0; i < 40; ++i) pv += " g1f3 g8f6 f3g1 f6g8";  // 160 moves
    const std::string path = engine("on go\ninfo depth 9 score cp 0 time 100 nodes 5000 pv" + pv + "\nbestmove g1f3\n");
    const Outcome r = run({"-e", path, "-f", file(std::string(start) + " bm Nf3;\n"), "-v"});
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    const auto row = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("  9   1"); });
    ASSERT_NE(row, out.end());
    std::string text = row->substr(48);
    for (auto next = row + 1; next != out.end() && next->starts_with(std::string(48, ' ')); ++next) {
        EXPECT_LT(next->size(), 48u + 72u);
        text += ' ';
        text.append(*next, 48);
    }
    EXPECT_TRUE(text.starts_with("1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 ")) << text;
    EXPECT_TRUE(text.ends_with(" 64.Ng1 Ng8 ")) << text;  // the first 128 moves only
    EXPECT_NE(r.out.find("\nbestmove Nf3\nfound Nf3; expected = [\"Nf3\"]:  1 best moves found"), std::string::npos);
}
