/*
 * Tests Message, a channel that queues input lines in a growable ring, writes output lines to a
 * FILE and can log both to a file named name-pid.log. Input comes from a reader, which loop() runs
 * on the calling thread and daemon() on a background thread. The reader splits a descriptor's
 * bytes into lines, stops at a quit line or at the end of input, and logs the note Bye!. Taking a
 * line with peek or retrieve logs it with tag '<', send logs with '>', and log<tag> writes notes.
 * The helpers parse log headers, feed pipes from a second thread and spawn helper programs whose
 * output and logs are checked.
 */
#include "util/message.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// The test's environment, handed to posix_spawn so that the helper programs inherit it.
extern char** environ;

using namespace kovalt;
using namespace std::chrono_literals;

namespace {

// The file a channel with this name logs into. Helper processes log under their own pid, so
// callers checking a child's log pass that pid.
std::string logName(const std::string& name, pid_t pid = ::getpid()) {
    return name + "-" + std::to_string(pid) + ".log";
}

// Reads the whole file as bytes. A file that does not exist reads as an empty string, which
// parseLog takes as no lines.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Flushes the channel's buffered output and rewinds the temporary file, so the text read is
// everything written so far.
std::string readAll(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

// Lines of a text that must end with a line feed; a last line without one fails the test.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t begin = 0;
    for (size_t lf; (lf = text.find('\n', begin)) != std::string::npos; begin = lf + 1)
        result.push_back(text.substr(begin, lf - begin));
    // begin reaches the end only when the text is empty or ends with a line feed.
    EXPECT_EQ(begin, text.size()) << "a line is cut short";
    return result;
}

// One log line without its header: the tag character and the text after the space.
struct LogLine {
    char tag;
    std::string text;
};

// Splits a log file into its lines, checking each header: "[y.m.d h:m:s.mmm] <name><tag> ".
std::vector<LogLine> parseLog(const std::string& text, const std::string& name) {
    // Groups 1 to 6 are the date and time, 7 the milliseconds, 8 the channel name, 9 the tag and
    // 10 the text. The text is allowed to hold \r, \v and \f, which a logged line may contain.
    static const std::regex pattern(
        R"(\[(\d+)\.(\d+)\.(\d+) (\d+):(\d+):(\d+)\.(\d{3})\] ([^<>#]*)([<>#]) ((?:.|\r|\v|\f)*))");
    std::vector<LogLine> result;
    // The year in each header must equal the local year at the time of parsing.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (const std::string& line : lines(text)) {
        std::smatch m;
        if (!std::regex_match(line, m, pattern)) {
            ADD_FAILURE() << "not a log line: " << line;
            continue;
        }
        for (int i = 1; i <= 6; ++i)  // no leading zeros but in the milliseconds
            EXPECT_EQ(m[i].str(), std::to_string(std::stoi(m[i].str()))) << line;
        EXPECT_EQ(std::stoi(m[1].str()), local.tm_year + 1900) << line;
        EXPECT_GE(std::stoi(m[2].str()), 1);
        EXPECT_LE(std::stoi(m[2].str()), 12);
        EXPECT_GE(std::stoi(m[3].str()), 1);
        EXPECT_LE(std::stoi(m[3].str()), 31);
        EXPECT_LT(std::stoi(m[4].str()), 24);
        EXPECT_LT(std::stoi(m[5].str()), 60);
        EXPECT_LT(std::stoi(m[6].str()), 61);
        // The name is everything between the stamp and the tag, so it must match exactly.
        EXPECT_EQ(m[8].str(), name) << line;
        result.push_back({m[9].str()[0], m[10].str()});
    }
    return result;
}

// A pattern for every start of a sequence of parts, the empty one included: each part
// is {its pattern, the pattern of a start of it}.
std::string startsOf(const std::vector<std::pair<std::string, std::string>>& parts, size_t i = 0) {
    // For parts A and B with starts a and b this builds (?:A(?:B|b)|a): either all of A followed
    // by a start of the rest, or a start of A. A second pattern that can match nothing, such as ""
    // or \d*, lets the empty text through.
    if (i == parts.size()) return "";
    return "(?:" + parts[i].first + startsOf(parts, i + 1) + "|" + parts[i].second + ")";
}

// Whether `cut` is the start of the log line of `name` with this tag and text (without
// its line feed, at most), whatever its time stamp.
bool startsLogLine(const std::string& cut, const std::string& name, char tag, const std::string& text) {
    static const std::regex stamp(R"(\[\d+\.\d+\.\d+ \d+:\d+:\d+\.\d{3}\] )");
    static const std::regex stampStart(startsOf({{R"(\[)", ""},
                                                 {R"(\d+)", R"(\d*)"},
                                                 {R"(\.)", ""},
                                                 {R"(\d+)", R"(\d*)"},
                                                 {R"(\.)", ""},
                                                 {R"(\d+)", R"(\d*)"},
                                                 {" ", ""},
                                                 {R"(\d+)", R"(\d*)"},
                                                 {":", ""},
                                                 {R"(\d+)", R"(\d*)"},
                                                 {":", ""},
                                                 {R"(\d+)", R"(\d*)"},
                                                 {R"(\.)", ""},
                                                 {R"(\d{3})", R"(\d{0,2})"},
                                                 {R"(\])", ""}}));
    std::smatch m;
    // match_continuous anchors the stamp at the start of cut. When cut does not yet hold a whole
    // stamp, it must itself be a start of one, so "[2" or the empty text passes.
    if (!std::regex_search(cut, m, stamp, std::regex_constants::match_continuous)) return std::regex_match(cut, stampStart);
    const std::string rest = m.suffix().str();
    const std::string body = name + tag + ' ' + text;
    // After the stamp, what remains must be a prefix of name, tag, space and text. A cut that runs
    // past the text, into a line feed or beyond, fails.
    return rest.size() <= body.size() && body.compare(0, rest.size(), rest) == 0;
}

std::vector<LogLine> readLog(const std::string& name) {
    return parseLog(readFile(logName(name)), name);
}

// Compares tags and texts in order; time stamps are not kept in LogLine.
bool sameLog(const std::vector<LogLine>& log, const std::vector<LogLine>& expected) {
    if (log.size() != expected.size()) return false;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].tag != expected[i].tag || log[i].text != expected[i].text) return false;
    return true;
}

std::string show(const std::vector<LogLine>& log) {
    std::string text;
    for (const LogLine& line : log) text += std::string(1, line.tag) + " [" + line.text + "]\n";
    return text;
}

// Waits up to a few seconds for the reader's closing note.
bool waitForBye(const std::string& name) {
    // Makes 5000 tries 1 ms apart. The reader writes Bye! on its own thread, so it can appear
    // after the test has taken every line.
    for (int i = 0; i < 5000; ++i) {
        if (readFile(logName(name)).find("# Bye!\n") != std::string::npos) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Both ends are opened with O_CLOEXEC so that programs spawned by the test do not inherit them.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
        read = fds[0];
        write = fds[1];
    }
    void put(std::string_view text) const {
        // Loops over partial writes and retries on EINTR; a failed write ends put through the
        // ASSERT.
        while (!text.empty()) {
            const ssize_t n = ::write(write, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            ASSERT_GT(n, 0);
            text.remove_prefix(static_cast<size_t>(n));
        }
    }
    // Closing the write end is what lets a reader see the end of input; a second call does
    // nothing.
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    ~Pipe() {
        closeWrite();
        if (read >= 0) ::close(read);
    }
};

// Every line the reader queues until nothing more can come.
std::vector<std::string> drain(Message& message) {
    // Relies on retrieve returning without waiting once the channel is closed, so the loop ends
    // after the last queued line.
    std::vector<std::string> result;
    while (!message.isClosed()) result.push_back(message.retrieve());
    return result;
}

// Every line the reader of a finished loop() queued.
std::vector<std::string> readThrough(const std::string& input, Message& message) {
    Pipe pipe;
    // Written beside the reader: a long input does not fit in the pipe at once.
    std::thread writer([&pipe, &input] {
        pipe.put(input);
        pipe.closeWrite();
    });
    // loop() reads on this thread and returns only when the reader stops, at quit or at the end of
    // input.
    message.loop(pipe.read);
    writer.join();
    // A finished reader leaves the channel either closed or with lines still queued for drain to
    // take.
    EXPECT_TRUE(message.isClosed() || !message.empty());
    return drain(message);
}

class TempLog {
public:
    // Removing the file before and after the test keeps a log from another run out of this test's
    // checks.
    explicit TempLog(std::string name) : name_(std::move(name)) { std::remove(logName(name_).c_str()); }
    ~TempLog() { std::remove(logName(name_).c_str()); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

}  // namespace

// --- queue ---------------------------------------------------------------------------

TEST(MessageQueue, CapacityOneGrowsOnEveryPushThatFindsItFull) {
    // The ring keeps one slot free, so it holds capacity - 1 lines and doubles when a push finds
    // it at that count. With 1 slot the first push already grows it to 2, and the second push
    // grows it to 4.
    Message message("mt", 1);
    EXPECT_EQ(message.capacity(), 1u);
    EXPECT_TRUE(message.empty());
    message.push("A");
    EXPECT_EQ(message.capacity(), 2u);
    message.push("B");
    EXPECT_EQ(message.capacity(), 4u);
    EXPECT_EQ(message.peek(), "A");
    EXPECT_EQ(message.peek(), "B");
    EXPECT_TRUE(message.empty());
}

TEST(MessageQueue, NoSlotsIsTakenAsOne) {
    // A requested capacity of 0 is raised to 1.
    Message message("mt", 0);
    EXPECT_EQ(message.capacity(), 1u);
    message.push("A");
    EXPECT_EQ(message.peek(), "A");
}

TEST(MessageQueue, GrowingMovesTheWrappedLinesBehindTheOldEnd) {
    Message message("mt", 4);
    // Two lines pushed and then taken move the oldest index to 2, so the next three lines wrap
    // round.
    message.push("x");
    message.push("y");
    EXPECT_EQ(message.peek(), "x");
    EXPECT_EQ(message.peek(), "y");
    message.push("A");
    message.push("B");
    message.push("C");  // slots 2, 3 and 0: full
    EXPECT_EQ(message.capacity(), 4u);
    EXPECT_EQ(message.first(), 2u);
    EXPECT_EQ(message.last(), 1u);
    // Doubling moves the wrapped C from slot 0 to slot 4, just after the old end, and D goes to
    // slot 5. first stays 2 and last becomes 6.
    message.push("D");
    EXPECT_EQ(message.capacity(), 8u);
    EXPECT_EQ(message.first(), 2u);
    EXPECT_EQ(message.last(), 6u);
    for (const char* line : {"A", "B", "C", "D"}) EXPECT_EQ(message.peek(), line);
    EXPECT_TRUE(message.empty());
}

TEST(MessageQueue, GrowingAnUnwrappedQueueMovesNothing) {
    Message message("mt", 4);
    message.push("A");
    message.push("B");
    message.push("C");
    EXPECT_EQ(message.last(), 3u);
    // Three lines fill the four slots without wrapping, so doubling leaves them in place, D takes
    // slot 3 and last becomes 4.
    message.push("D");
    EXPECT_EQ(message.capacity(), 8u);
    EXPECT_EQ(message.first(), 0u);
    EXPECT_EQ(message.last(), 4u);
    for (const char* line : {"A", "B", "C", "D"}) EXPECT_EQ(message.peek(), line);
}

TEST(MessageQueue, ManyLinesThroughASmallRingKeepTheirOrder) {
    Message message("mt", 3);
    // Pushing 1 to 7 lines and taking 1 to 5 lines per round makes the ring wrap and grow at many
    // offsets, and the numbers must still come out in order.
    int next = 0, taken = 0;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < round % 7 + 1; ++i) message.push(std::to_string(next++));
        for (int i = 0; i < round % 5 + 1 && !message.empty(); ++i)
            EXPECT_EQ(message.peek(), std::to_string(taken++));
    }
    while (!message.empty()) EXPECT_EQ(message.peek(), std::to_string(taken++));
    EXPECT_EQ(taken, next);
}

TEST(MessageQueue, PeekOnAnEmptyQueueGivesTheNullLine) {
    Message message("mt");
    // This is the null line, which looks the same as an empty input line; empty() is what tells
    // them apart.
    EXPECT_EQ(message.peek(), "");
    EXPECT_TRUE(message.empty());
}

TEST(MessageQueue, HasComparesTheOldestLineExactlyAndTakesNothing) {
    Message message("mt");
    // has never matches on an empty queue, not even for the empty text.
    for (const char* text : {"", "stop", "isready"}) EXPECT_FALSE(message.has(text)) << text;
    message.push("stop ");
    // has does no trimming and no case folding, so neither "stop " nor "Stop" matches "stop".
    EXPECT_FALSE(message.has("stop"));
    EXPECT_EQ(message.peek(), "stop ");
    message.push("Stop");
    EXPECT_FALSE(message.has("stop"));
    EXPECT_TRUE(message.has("Stop"));
    EXPECT_EQ(message.peek(), "Stop");
    message.push("stop");
    message.push("isready");
    EXPECT_TRUE(message.has("stop"));
    EXPECT_FALSE(message.has("isready"));  // only the oldest line counts
    EXPECT_TRUE(message.has("stop"));
    EXPECT_EQ(message.peek(), "stop");
    EXPECT_TRUE(message.has("isready"));
    // A queued empty line is matched by has(""), but not by a space.
    message.push("");
    EXPECT_EQ(message.peek(), "isready");
    EXPECT_TRUE(message.has(""));
    EXPECT_FALSE(message.has(" "));
}

TEST(MessageQueue, ClearEmptiesTheQueue) {
    Message message("mt", 2);
    message.push("A");
    message.push("B");
    message.push("C");
    // clear resets both indices to 0, so the next push starts at slot 0.
    message.clear();
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(message.first(), 0u);
    EXPECT_EQ(message.last(), 0u);
    EXPECT_FALSE(message.has("A"));
    EXPECT_EQ(message.peek(), "");
    message.push("D");
    EXPECT_EQ(message.peek(), "D");
}

TEST(MessageQueue, RetrieveWaitsForALine) {
    Message message("mt");
    message.push("go");
    // A line that is already queued is returned at once.
    EXPECT_EQ(message.retrieve(), "go");
    EXPECT_FALSE(message.isClosed());  // no reader has stopped: more may come
}

// --- line parts -------------------------------------------------------------------------

TEST(MessageParts, EachKindIsWrittenInItsOwnForm) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(joinParts("id name ", std::string("Kovalt")), "id name Kovalt");
    // Strings, string views and single characters are copied as text.
    EXPECT_EQ(joinParts(std::string_view("a"), 'b', "c"), "abc");
    EXPECT_EQ(joinParts(0, " ", -42, " ", std::numeric_limits<int>::min()), "0 -42 -2147483648");
    EXPECT_EQ(joinParts(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    // An 8-bit integer prints as a number, not as a character.
    EXPECT_EQ(joinParts(uint8_t{200}, " ", int64_t{-5}), "200 -5");
    // Booleans print as words.
    EXPECT_EQ(joinParts(true, " ", false), "true false");
    struct Case {
        double value;
        const char* text;
    };
    // Doubles get at most six significant digits, with an exponent beyond that or below 1e-4, as
    // the %g format writes them. A NaN prints without its sign.
    const Case doubles[] = {
        {0.0, "0"},       {0.5, "0.5"},          {-2.25, "-2.25"},        {100.0, "100"},
        {1e20, "1e+20"},  {1234567.0, "1.23457e+06"}, {1e-5, "1e-05"}, {0.0001, "0.0001"},
        {inf, "inf"},     {-inf, "-inf"},        {nan, "nan"},            {-nan, "nan"},
    };
    for (const Case& c : doubles) EXPECT_EQ(joinParts(c.value), c.text) << c.text;
    // A float is formatted the same way as a double.
    EXPECT_EQ(joinParts(1.5f), "1.5");
    EXPECT_EQ(joinParts("time ", 0.25, " nodes ", 1000, " move ", "e2e4"), "time 0.25 nodes 1000 move e2e4");
}

// --- output and log ------------------------------------------------------------------------

TEST(MessageOutput, SendWritesWholeLinesAndNoLogWhileLoggingIsOff) {
    // send writes its parts and a line feed as one line. While logging is off, log and logOff do
    // nothing and no log file is made.
    TempLog temp("mt-send-off");
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        // The third argument is the output FILE and the second is the ring's capacity.
        Message message(temp.name(), 1, out);
        EXPECT_FALSE(message.isLogging());
        message.send("uciok");
        message.send("option name Hash type spin default ", uint64_t{16}, " min 1 max ", uint64_t{65536});
        message.send("option name Threads type spin default 1 min 1 max ", 64, "");
        message.send("option name Log type check default ", false);
        message.send("bestmove ", "e2e4", " ponder ", "e7e5");
        message.log<'#'>("not written");
        message.logOff();  // nothing open: nothing happens
    }
    EXPECT_EQ(readAll(out),
              "uciok\n"
              "option name Hash type spin default 16 min 1 max 65536\n"
              "option name Threads type spin default 1 min 1 max 64\n"
              "option name Log type check default false\n"
              "bestmove e2e4 ponder e7e5\n");
    std::fclose(out);
    // access returns -1 when the log file does not exist.
    EXPECT_EQ(::access(logName(temp.name()).c_str(), F_OK), -1);
}

TEST(MessageLog, EveryLineHasTheHeaderAndItsTag) {
    TempLog temp("mt-log");
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Message message(temp.name(), 1, out);
    message.logOn();
    EXPECT_TRUE(message.isLogging());
    message.logOn();  // already open: the same file goes on
    // Pushed lines are logged only when they are taken, by retrieve or peek, and in that order.
    message.push("isready");
    message.push("");
    EXPECT_EQ(message.retrieve(), "isready");
    message.send("readyok");
    EXPECT_EQ(message.peek(), "");  // an empty input line is logged with nothing after the header
    EXPECT_EQ(message.peek(), "");  // nothing queued: not logged
    // Notes use the same formatting of parts as send.
    message.log<'#'>("task ", 3, " launched");
    message.log<'#'>("time ", 1.5, " ", std::numeric_limits<double>::infinity(), " ", true);
    // A line logged with tag > goes to the log only, so the output holds just readyok.
    message.log<'>'>("info string logged only");
    const std::vector<LogLine> log = readLog(temp.name());
    const std::vector<LogLine> expected = {
        {'<', "isready"},       {'>', "readyok"},
        {'<', ""},              {'#', "task 3 launched"},
        {'#', "time 1.5 inf true"}, {'>', "info string logged only"},
    };
    EXPECT_TRUE(sameLog(log, expected)) << show(log);
    EXPECT_EQ(readAll(out), "readyok\n");
    std::fclose(out);
}

TEST(MessageLog, TheExactHeaderFormat) {
    // The name engine with tag < checks the header exactly: date and time parts without leading
    // zeros, milliseconds in three digits, then the name, the tag and one space.
    TempLog temp("engine");
    Message message(temp.name());
    message.logOn();
    message.log<'<'>("isready");
    const std::string text = readFile(logName(temp.name()));
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(\[[1-9]\d*\.[1-9]\d?\.[1-9]\d? (?:0|[1-9]\d?):(?:0|[1-9]\d?):(?:0|[1-9]\d?)\.\d{3}\] engine< isready\n)")))
        << text;
}

TEST(MessageLog, SwitchingOffAndOnStartsTheFileAfresh) {
    TempLog temp("mt-restart");
    Message message(temp.name());
    // logOff closes the file and the next logOn truncates it, so only the line "second" is left.
    message.logOn();
    message.log<'#'>("first");
    message.logOff();
    EXPECT_FALSE(message.isLogging());
    message.log<'#'>("while off");
    message.logOn();
    message.log<'#'>("second");
    EXPECT_TRUE(sameLog(readLog(temp.name()), {{'#', "second"}})) << show(readLog(temp.name()));
}

TEST(MessageLog, DestroyingTheChannelClosesItsFile) {
    TempLog temp("mt-destroy");
    {
        // Destroying the channel must flush and close the log, so the line is on disk once the
        // scope ends.
        Message message(temp.name());
        message.logOn();
        message.log<'#'>("last words");
    }
    EXPECT_TRUE(sameLog(readLog(temp.name()), {{'#', "last words"}}));
}

TEST(MessageLog, AFileThatCannotBeCreatedFailsAndLoggingStaysOff) {
    // logOn throws std::system_error when the file cannot be opened, and the channel stays as if
    // logging were never switched on.
    Message message("no-such-directory/mt");
    EXPECT_THROW(message.logOn(), std::system_error);
    EXPECT_FALSE(message.isLogging());
    message.log<'#'>("nothing");  // still harmless
}

// --- reader --------------------------------------------------------------------------------

TEST(MessageReader, QuitIsQueuedAndStopsTheReader) {
    TempLog temp("mt-quit");
    // loop() runs to the end before anything is taken, so Bye! is logged first and the input lines
    // only as drain takes them. The \r\n after uci is removed, and isready after quit is never
    // queued.
    Message message(temp.name());
    message.logOn();
    const auto queued = readThrough("uci\r\nquit\nisready\n", message);
    EXPECT_EQ(queued, (std::vector<std::string>{"uci", "quit"}));
    EXPECT_TRUE(message.isClosed());
    EXPECT_EQ(message.retrieve(), "");  // nothing can come: no wait
    EXPECT_TRUE(sameLog(readLog(temp.name()), {{'#', "Bye!"}, {'<', "uci"}, {'<', "quit"}}))
        << show(readLog(temp.name()));
}

TEST(MessageReader, OnlyTheExactWordQuitStops) {
    // Only a line that is exactly quit, once its line ending is removed, stops the reader. Case,
    // spaces or extra letters do not, so the reader goes on and end is left unread.
    Message message("mt");
    EXPECT_EQ(readThrough("QUIT\nquit \n quit\nquitx\nquit\r\nend\n", message),
              (std::vector<std::string>{"QUIT", "quit ", " quit", "quitx", "quit"}));
}

TEST(MessageReader, EndOfInputQueuesTheNullLineAfterTheLastLine) {
    TempLog temp("mt-eof");
    Message message(temp.name());
    message.logOn();
    // At the end of input, whatever follows the last line feed is queued as one more line, and
    // here that is empty.
    EXPECT_EQ(readThrough("a\n\nb\n", message), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_TRUE(message.isClosed());
    // The empty input line is logged, the null line is not.
    EXPECT_TRUE(sameLog(readLog(temp.name()), {{'#', "Bye!"}, {'<', "a"}, {'<', ""}, {'<', "b"}}))
        << show(readLog(temp.name()));
}

TEST(MessageReader, ALastLineWithoutLineFeedIsTheLastOneQueued) {
    Message message("mt");
    // The same rule makes b the last line with nothing after it, and turns an empty input into a
    // single empty line.
    EXPECT_EQ(readThrough("a\nb", message), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(message.isClosed());
    Message empty("mt");
    EXPECT_EQ(readThrough("", empty), (std::vector<std::string>{""}));
    EXPECT_TRUE(empty.isClosed());
}

TEST(MessageReader, OneLineEndingIsRemoved) {
    struct Case {
        const char* input;
        std::vector<std::string> lines;
    };
    // Within the input only a line feed, with one carriage return before it, ends a line, so \r,
    // \v and \rb stay in the line. At the end of input one trailing \r, \v, \f or UTF-8 U+0085,
    // U+2028 or U+2029 is removed, but a lone C2 byte is kept.
    const Case cases[] = {
        {"a\r\nb\n", {"a", "b", ""}},
        {"a\r\r\n", {"a\r", ""}},
        {"a\v\n", {"a\v", ""}},
        {"a\rb\n", {"a\rb", ""}},
        {"a\r", {"a"}},
        {"a\v", {"a"}},
        {"a\f", {"a"}},
        {"a\xC2\x85", {"a"}},
        {"a\xE2\x80\xA8", {"a"}},
        {"a\xE2\x80\xA9", {"a"}},
        {"a\xE2\x80\xA9\n", {"a\xE2\x80\xA9", ""}},
        {"\xC2\x85", {""}},
        {"a\xC2", {"a\xC2"}},
    };
    for (const Case& c : cases) {
        Message message("mt");
        EXPECT_EQ(readThrough(c.input, message), c.lines) << testing::PrintToString(std::string(c.input));
    }
}

TEST(MessageReader, LongLinesCrossReadBuffers) {
    // Lines of 100000 bytes cross the reader's buffer boundaries, and the last one has no line
    // feed.
    const std::string longLine(100'000, 'x');
    Message message("mt");
    EXPECT_EQ(readThrough(longLine + "\nshort\n" + longLine, message),
              (std::vector<std::string>{longLine, "short", longLine}));
}

// --- threads -------------------------------------------------------------------------------

TEST(MessageThread, DaemonReaderQueuesLinesInOrderUntilQuit) {
    // daemon starts the reader on its own thread and returns, and retrieve waits until the reader
    // queues a line.
    TempLog temp("mt-daemon");
    Message message(temp.name());
    message.logOn();
    Pipe pipe;
    message.daemon(pipe.read);
    pipe.put("uci\n");
    EXPECT_EQ(message.retrieve(), "uci");
    EXPECT_FALSE(message.isClosed());
    // The line after quit is never queued.
    pipe.put("isready\n\nposition startpos\nquit\nafter quit\n");
    EXPECT_EQ(drain(message), (std::vector<std::string>{"isready", "", "position startpos", "quit"}));
    EXPECT_TRUE(message.isClosed());
    ASSERT_TRUE(waitForBye(temp.name()));
    // Lines are logged when taken; the reader's note may come before the last of them.
    std::vector<LogLine> received, notes;
    for (const LogLine& line : readLog(temp.name())) (line.tag == '<' ? received : notes).push_back(line);
    EXPECT_TRUE(sameLog(received, {{'<', "uci"}, {'<', "isready"}, {'<', ""}, {'<', "position startpos"}, {'<', "quit"}}))
        << show(received);
    EXPECT_TRUE(sameLog(notes, {{'#', "Bye!"}})) << show(notes);
}

TEST(MessageThread, DaemonReaderSeesTheEndOfInputWithoutQuit) {
    TempLog temp("mt-daemon-eof");
    Message message(temp.name());
    message.logOn();
    Pipe pipe;
    message.daemon(pipe.read);
    pipe.put("one\ntwo\n");
    EXPECT_EQ(message.retrieve(), "one");
    // Closing the write end ends the input. The reader then queues the null line and closes the
    // channel, after which retrieve gives "" without waiting.
    pipe.closeWrite();
    EXPECT_EQ(drain(message), (std::vector<std::string>{"two", ""}));
    EXPECT_TRUE(message.isClosed());
    EXPECT_EQ(message.retrieve(), "");
    ASSERT_TRUE(waitForBye(temp.name()));
}

TEST(MessageThread, ABurstOfLinesLosesNone) {
    // 100000 lines written in chunks of over 50000 bytes keep the pipe full while the test takes
    // lines.
    constexpr int count = 100'000;
    Message message("mt");
    Pipe pipe;
    message.daemon(pipe.read);
    std::thread writer([&pipe] {
        std::string chunk;
        for (int i = 0; i < count; ++i) {
            chunk += "position startpos moves e2e4 ";
            chunk += std::to_string(i);
            chunk += '\n';
            if (chunk.size() > 50'000) {
                pipe.put(chunk);
                chunk.clear();
            }
        }
        pipe.put(chunk);
        pipe.closeWrite();
    });
    int next = 0;
    bool inOrder = true;
    while (!message.isClosed()) {
        const std::string line = message.retrieve();
        // The only empty line expected is the null line at the end of input.
        if (line.empty()) continue;
        inOrder = inOrder && line == "position startpos moves e2e4 " + std::to_string(next);
        ++next;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next, count);
}

TEST(MessageThread, ConcurrentSendersWriteWholeLinesWhileTheReaderFillsTheQueue) {
    // Two threads send and log while a third feeds 5000 input lines and the test takes them,
    // calling has the way a command loop would.
    constexpr int perThread = 10'000;
    constexpr int inputLines = 5'000;
    TempLog temp("mt-concurrent");
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Message message(temp.name(), 1, out);
    message.logOn();
    Pipe pipe;
    message.daemon(pipe.read);
    std::thread feeder([&pipe] {
        for (int i = 0; i < inputLines; ++i) pipe.put("go " + std::to_string(i) + "\n");
        pipe.put("quit\n");
    });
    auto sender = [&message](char who) {
        for (int i = 0; i < perThread; ++i) {
            message.send(std::string(1, who), " ", i, " depth ", 12, " score ", -0.25, " ", true);
            message.log<'#'>("note ", std::string(1, who), " ", i);
        }
    };
    std::thread a(sender, 'A'), b(sender, 'B');
    int taken = 0;
    bool inOrder = true;
    while (!message.isClosed()) {
        message.has("stop");
        const std::string line = message.retrieve();
        // quit is queued last and carries no number.
        if (line == "quit") continue;
        inOrder = inOrder && line == "go " + std::to_string(taken);
        ++taken;
    }
    a.join();
    b.join();
    feeder.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(taken, inputLines);

    const std::vector<std::string> output = lines(readAll(out));
    std::fclose(out);
    // Each output line must be whole, and each sender's lines must be in their own order, though
    // the two senders' lines interleave.
    ASSERT_EQ(output.size(), 2u * perThread);
    int next[2] = {0, 0};
    for (const std::string& line : output) {
        ASSERT_TRUE(line[0] == 'A' || line[0] == 'B') << line;
        int& n = next[line[0] - 'A'];
        ASSERT_EQ(line, std::string(1, line[0]) + " " + std::to_string(n) + " depth 12 score -0.25 true");
        ++n;
    }

    ASSERT_TRUE(waitForBye(temp.name()));
    int sent = 0, notes = 0, received = 0, bye = 0;
    const std::regex sentLine(R"([AB] \d+ depth 12 score -0.25 true)"), noteLine(R"(note [AB] \d+)");
    for (const LogLine& line : readLog(temp.name())) {
        if (line.tag == '>') {
            EXPECT_TRUE(std::regex_match(line.text, sentLine))
                << line.text;
            ++sent;
        } else if (line.tag == '<') {
            ++received;
        } else if (line.text == "Bye!") {
            ++bye;
        } else {
            EXPECT_TRUE(std::regex_match(line.text, noteLine)) << line.text;
            ++notes;
        }
    }
    EXPECT_EQ(sent, 2 * perThread);
    EXPECT_EQ(notes, 2 * perThread);
    // Every input line is logged when it is taken, quit included.
    EXPECT_EQ(received, inputLines + 1);
    EXPECT_EQ(bye, 1);
}

TEST(MessageThread, LoggingSwitchedWhileOtherThreadsLog) {
    // Each logOn starts the file afresh, so after the last switch only "on 199" and notes written
    // after it can remain. parseLog fails any line broken by a switch.
    TempLog temp("mt-switch");
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Message message(temp.name(), 1, out);
    std::atomic<bool> done{false};
    std::thread logger([&] {
        for (int i = 0; !done.load(); ++i) message.log<'#'>("note ", i);
    });
    for (int i = 0; i < 200; ++i) {
        message.logOn();
        message.log<'#'>("on ", i);
        message.logOff();
    }
    done = true;
    logger.join();
    for (const LogLine& line : readLog(temp.name()))
        EXPECT_TRUE(line.text == "on 199" || line.text.rfind("note ", 0) == 0) << line.text;
    std::fclose(out);
}

// --- processes -----------------------------------------------------------------------------

namespace {

struct Child {
    pid_t pid = -1;
    int in = -1;   // the child's standard input
    int out = -1;  // the child's standard output
};

Child spawn(const std::string& program, const std::vector<std::string>& arguments) {
    // With SIGPIPE ignored, writing to a child that has exited returns an error instead of killing
    // the test.
    std::signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    // O_CLOEXEC keeps the pipes from leaking into the child; dup2 onto descriptors 0 and 1 gives
    // the child copies without the flag.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // Helper programs are built into the tests directory under KOVALT_BINARY_DIR.
    const std::string path = std::string(KOVALT_BINARY_DIR) + "/tests/" + program;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Child child;
    const int error = posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's copies of the child's ends are closed even when spawning failed, so the output
    // pipe reaches its end once the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (error != 0) throw std::system_error(error, std::generic_category(), path);
    child.in = toChild[1];
    child.out = fromChild[0];
    return child;
}

// Reads the child's output until `until` appears or the output ends, for at most 20 s.
std::string readChild(int fd, const std::string& until = {}) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Polls in 100 ms steps. With an empty until, reading goes on to the end of output or the 20 s
    // deadline; a read error or end of output also stops it.
    while (std::chrono::steady_clock::now() < deadline) {
        if (!until.empty() && text.find(until) != std::string::npos) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// The child's wait status, or -1 when it had to be killed after 20 s.
int waitChild(pid_t pid) {
    int status = 0;
    // Makes 2000 checks 10 ms apart, about 20 s, before the child is killed and reaped.
    for (int i = 0; i < 2000; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

void write(int fd, std::string_view text) {
    // A short write fails the test; the ASSERT only returns from this helper.
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

}  // namespace

TEST(MessageThread, ProcessEndsWhileTheReaderWaitsForInput) {
    Child child = spawn("message_echo", {});
    write(child.in, "hello\n\nreturn\n");  // the input stays open: the reader is blocked in a read
    EXPECT_EQ(readChild(child.out), "hello\nreturn\nend\n");
    // Exit status 0 shows that the child returned normally even with its reader still blocked.
    const int status = waitChild(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(child.in);
    ::close(child.out);
}

TEST(MessageThread, ProcessSeesTheEndOfItsInput) {
    for (const char* input : {"a\nb\n", "a\nb"}) {
        // The argument names the child's log, which is written under the child's pid. The input is
        // tried with and without a last line feed.
        Child child = spawn("message_echo", {"mt-child-eof"});
        write(child.in, input);
        ::close(child.in);
        EXPECT_EQ(readChild(child.out), "a\nb\nend\n");
        const int status = waitChild(child.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ::close(child.out);
        const std::string name = logName("mt-child-eof", child.pid);
        const std::vector<LogLine> log = parseLog(readFile(name), "mt-child-eof");
        std::remove(name.c_str());
        // Bye! is written by the reader as it stops, possibly after the last lines sent.
        int received = 0, sent = 0, bye = 0;
        for (const LogLine& line : log) {
            received += line.tag == '<';
            sent += line.tag == '>';
            bye += line.tag == '#' && line.text == "Bye!";
        }
        EXPECT_EQ(received, 2) << show(log);
        EXPECT_EQ(sent, 3) << show(log);
        // The child may exit before its reader writes Bye!, so at most one is counted. The three
        // lines sent are a, b and end.
        EXPECT_LE(bye, 1) << show(log);
    }
}

TEST(MessageThread, ProcessStopsReadingAtQuit) {
    Child child = spawn("message_echo", {});
    // Output stops after quit, so y is never echoed.
    write(child.in, "x\nquit\ny\n");
    EXPECT_EQ(readChild(child.out), "x\nquit\nend\n");
    const int status = waitChild(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(child.in);
    ::close(child.out);
}

// A process killed while it logs loses nothing before its last line: every line before
// it is whole and in order. The kill may cut the last one short (a write to a file
// stops at a page boundary when the process is killed in it), leaving the line's start
// and nothing else.
TEST(MessageProcess, AKilledProcessLosesNothingBeforeItsLastLine) {
    const std::string name = "mt-killed";
    // message_writer prints ready and keeps logging, so the test can kill it while its log grows.
    Child child = spawn("message_writer", {name});
    ::close(child.in);
    ASSERT_EQ(readChild(child.out, "ready\n"), "ready\n");
    // Killed in the middle of its writing, once the log holds "ready" and lines after
    // it (each line is under 100 bytes, "ready" the 202nd).
    const std::string file = logName(name, child.pid);
    const auto size = [&file] {
        std::error_code error;
        const uintmax_t bytes = std::filesystem::file_size(file, error);
        return error ? 0 : bytes;
    };
    constexpr uintmax_t enough = 64 * 1024;
    // Waits up to about 20 s for at least 64 KiB of log before the kill.
    for (int i = 0; i < 20000 && size() < enough; ++i) std::this_thread::sleep_for(1ms);
    ::kill(child.pid, SIGKILL);
    const int status = waitChild(child.pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ::close(child.out);
    const std::string text = readFile(file);
    std::remove(file.c_str());
    // The file must hold the 64 KiB waited for; fewer bytes mean the wait ran out first.
    ASSERT_GE(text.size(), enough);

    // The lines in the order the writer logs them: the notes, with "ready" after the 200th.
    const auto expected = [](size_t i) -> LogLine {
        // Notes 0 to 200 fill indexes 0 to 200, ready is index 201, and note 201 follows at index
        // 202.
        if (i == 201) return {'>', "ready"};
        return {'#', "note " + std::to_string(i < 201 ? i : i - 1) + " of a run that is killed while it writes"};
    };
    // With no line feed at all, npos + 1 wraps to 0 and every byte counts as the cut.
    const size_t whole = text.rfind('\n') + 1;
    const std::vector<LogLine> log = parseLog(text.substr(0, whole), name);
    for (size_t i = 0; i < log.size(); ++i) {
        ASSERT_EQ(log[i].tag, expected(i).tag) << i;
        ASSERT_EQ(log[i].text, expected(i).text) << i;
    }
    // More than 201 whole lines means ready and later notes were written before the kill.
    EXPECT_GT(log.size(), 201u);
    // What follows the last line feed is the start of the next line, if anything.
    const std::string cut = text.substr(whole);
    // The cut must be a start of the line that would have come next.
    const LogLine next = expected(log.size());
    EXPECT_TRUE(startsLogLine(cut, name, next.tag, next.text)) << "[" << cut << "]";
}
