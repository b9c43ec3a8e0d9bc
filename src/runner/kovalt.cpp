#include "runner/kovalt.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <string>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "board/board.hpp"
#include "board/play.hpp"
#include "board/searchable.hpp"
#include "client/engine.hpp"
#include "runner/judge.hpp"
#include "runner/options.hpp"
#include "runner/output.hpp"
#include "runner/signals.hpp"
#include "runner/table.hpp"
#include "util/convert.hpp"
#include "util/util.hpp"
#include "util/words.hpp"

namespace kovalt {

namespace {

const char* const versionLine = "Kovalt 1.0 (c) 2026 the Kovalt developers";

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why no game reaches the position a line describes, for the reasons engines refuse it;
// empty when a game can. A FEN that does not read at all is no such position.
std::string_view unreachable(const Board& board, const Board::FenRead& read) {
    if (read.refused) return read.unreachable ? read.refused : "";
    return unsearchable(board);
}

// The UTF-8 byte-order mark that some editors write at the start of a file.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Why the side to move has no move, in a word; empty when it has one. Such a position
// has no answer to judge: engines answer it with no move, or with one of their own.
std::string_view noMove(const Board& board) {
    if (play::countLegal(board) != 0) return "";
    return board.inCheck() ? "checkmate" : "stalemate";
}

// A line that holds no position: blank, or a comment, whose first non-blank character
// is '#' (a comment indented by hand is still a comment).
bool holdsNoPosition(std::string_view line) {
    const auto first = std::find_if_not(line.begin(), line.end(), isBlank);
    return first == line.end() || *first == '#';
}

// Opens the test file for a pass. A folder opens like an empty file on this platform;
// it is no test file.
std::ifstream openTestFile(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw FileError("cannot open the file '" + path + "': " + std::strerror(EISDIR));
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw FileError("cannot open the file '" + path + "'" + (errno ? std::string(": ") + std::strerror(errno) : ""));
    return file;
}

// The most of a test file that --loop holds in memory for its passes: far beyond any
// suite that a run of several passes can get through.
constexpr uintmax_t heldFileLimit = uintmax_t{256} << 20;

std::string tooLargeToHold(const std::string& path) {
    return "cannot hold the file '" + path + "' for --loop: it is larger than " +
           std::to_string(heldFileLimit >> 20) + " MiB (run it with --loop 1, once for each pass)";
}

std::string cannotRead(const std::string& path) {
    return "cannot read the file '" + path + "'" + (errno ? std::string(": ") + std::strerror(errno) : "");
}

// The whole test file, read before the engine starts so that every pass of --loop
// judges the same lines: a pipe or a FIFO gives its lines once, and a file edited
// during the run must not change the passes after the edit. A file that cannot be
// read to its end, or is too large to hold, ends the run before the engine starts.
std::string readWhole(std::ifstream& file, const std::string& path) {
    std::error_code unknown;
    if (std::filesystem::is_regular_file(path, unknown)) {
        const uintmax_t size = std::filesystem::file_size(path, unknown);
        if (!unknown && size > heldFileLimit) throw FileError(tooLargeToHold(path));
    }
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        errno = 0;
        file.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<size_t>(file.gcount()));
        if (text.size() > heldFileLimit) throw FileError(tooLargeToHold(path));
        if (file.bad()) throw FileError(cannotRead(path));
        if (!file) return text;
    }
}

// The lines of the test file for one pass, split at line feeds: read from the file as
// the pass goes, or from the text held for every pass.
class TestLines {
public:
    explicit TestLines(std::istream& file) : file_(&file) {}
    explicit TestLines(std::string_view held) : held_(held) {}

    bool next(std::string& line) {
        if (file_) return static_cast<bool>(std::getline(*file_, line));
        if (at_ >= held_.size()) return false;
        const size_t end = std::min(held_.find('\n', at_), held_.size());
        line.assign(held_.substr(at_, end - at_));
        at_ = end + 1;
        return true;
    }

private:
    std::istream* file_ = nullptr;
    std::string_view held_;
    size_t at_ = 0;
};

// What a command line without an engine or a test file lacks.
std::string missing(const Options& o) {
    if (o.engine.empty() && o.file.empty()) return "--engine and --file";
    return o.engine.empty() ? "--engine" : "--file";
}

// A command line the run cannot take: what is wrong, then the usage, which shows the
// values read so far (the defaults when the line did not read).
int refuseCommandLine(const char* program, const Options& o, const std::string& what) {
    std::fprintf(stderr, "error: %s\n", what.c_str());
    writeUsage(stderr, program, o);
    return 1;
}

int run(int argc, char** argv, const Engine::Patience& patience) {
    const char* program = argc > 0 ? argv[0] : "kovalt";
    Options o;
    try {
        o = parseOptions(argc, argv);
    } catch (const OptionError& e) {
        return refuseCommandLine(program, o, e.what());
    }
    if (o.help) {
        writeUsage(stderr, program, o);
        return 0;
    }
    if (o.version) {
        std::printf("%s\n", versionLine);
        flushOutput(stdout);
        if (o.engine.empty() && o.file.empty()) return 0;
    }
    if (o.file.empty() || o.engine.empty()) return refuseCommandLine(program, o, "missing " + missing(o));
    // Whatever can be found wrong without the engine is found before it starts: an
    // engine may take seconds to start and set up its Hash.
    try {
        checkTogether(o);
    } catch (const OptionError& e) {
        return refuseCommandLine(program, o, e.what());
    }
    std::ifstream firstPass = openTestFile(o.file);
    // One pass reads the file as it goes; several read it once and judge what was read.
    const std::string held = o.loop > 1 ? readWhole(firstPass, o.file) : std::string();

    std::printf("*** %s threads: %d depth: %d time: %s, nodes: %llu memory: %d MB ***\n", program, o.cpu, o.depth,
                general(o.movetime).c_str(), static_cast<unsigned long long>(o.nodes), o.hash);
    flushOutput(stdout);
    const bool bonus = timeBonus(o);

    auto engine = std::make_unique<Engine>(o.engine);
    engine->patience = patience;
    if (o.debug) engine->openLog("kovalt-" + std::to_string(getpid()) + ".log");
    engine->start();
    engine->handshake(o.hash, o.cpu, o.analyse, o.debug);
    std::printf("%s used for analysis\n", engine->name.c_str());
    flushOutput(stdout);

    auto board = std::make_unique<Board>();
    const std::string limits = goLimits(o);
    Judge judge;
    judge.mea = computeMeaConstants(o.movetime);
    Chrono chrono{};

    for (int pass = 1; pass <= o.loop; ++pass) {
        TestLines lines = o.loop > 1 ? TestLines(held) : TestLines(firstPass);
        std::string line;
        uint64_t lineNumber = 0;
        while (lines.next(line)) {
            ++lineNumber;
            judge.report.prefix = o.file + ":" + std::to_string(lineNumber) + ": ";
            try {
                engine->newGame();
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (lineNumber == 1 && line.starts_with(byteOrderMark)) line.erase(0, byteOrderMark.size());
                if (holdsNoPosition(line)) continue;
                // A fault of the line's own text is reported with its place and never ends
                // the run: one bad line must not cost the others. A line whose position
                // reads is judged as well as its operations read.
                if (!isUtf8(line)) judge.report("not valid UTF-8; its bytes are taken as they are");
                const Board::FenRead read = board->read(line);
                // A position no game reaches has no answer to judge, and engines refuse
                // it or answer another one; a FEN that does not read holds no position
                // at all. Either stays out of the run and out of its counts.
                if (const std::string_view why = unreachable(*board, read); !why.empty()) {
                    judge.report("no game reaches this position (" + std::string(why) +
                                 "); it is neither sent to the engine nor judged");
                    continue;
                }
                if (read.refused) {
                    judge.report("the FEN does not read (" + std::string(read.refused) +
                                 "); it is neither sent to the engine nor judged");
                    continue;
                }
                if (const std::string_view why = noMove(*board); !why.empty()) {
                    judge.report("the side to move has no legal move (" + std::string(why) +
                                 "); it is neither sent to the engine nor judged");
                    continue;
                }
                if (read.clockHeld)
                    judge.report("the halfmove clock is above " + std::to_string(Board::maxFifty) + "; it is taken as " +
                                 std::to_string(Board::maxFifty));
                if (read.moveNumberHeld)
                    judge.report("the move number is beyond " + std::to_string(Board::maxMoveNumber) +
                                 " either way; it is held at that bound");
                if (o.verbose) std::printf("\n%s\n", board->toString().c_str());
                engine->setPosition(board->toFen());
                engine->go(limits, chrono);
                const Move mv = engine->awaitBestMove(chrono, o.verbose, o.movetime);
                judge.judge(mv, line, *board, engine->info[0], o.quiet, o.MEA, bonus, stdout);
                if (o.verbose) judge.writeTotal(stdout);
            } catch (const EngineTimeout& e) {
                // A hung engine is named with the line it hung on.
                throw EngineTimeout(judge.report.prefix + e.what());
            }
            // What is judged is written at once: an interrupted run keeps it.
            flushOutput(stdout);
        }
        if (firstPass.bad()) throw FileError(cannotRead(o.file));
    }

    judge.writeSummary(o.MEA, stdout);
    flushOutput(stdout);
    engine->quit();
    return 0;
}

}  // namespace

int kovaltMain(int argc, char** argv, const Engine::Patience& patience) {
    const EndEnginesOnSignals endEngines;
    try {
        return run(argc, argv, patience);
    } catch (const OutputError& e) {
        // The engine has been ended on the way out. A reader that has gone is no error
        // to report: the run ends as a program writing to a closed pipe does.
        if (e.error == EPIPE) endBySignal(SIGPIPE);
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

}  // namespace kovalt
