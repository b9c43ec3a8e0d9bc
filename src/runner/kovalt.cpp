#include "runner/kovalt.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "board/board.hpp"
#include "board/play.hpp"
#include "board/searchable.hpp"
#include "client/engine.hpp"
#include "runner/judge.hpp"
#include "runner/options.hpp"
#include "util/output.hpp"
#include "runner/signals.hpp"
#include "runner/table.hpp"
#include "runner/test_file.hpp"
#include "util/convert.hpp"
#include "util/util.hpp"
#include "util/words.hpp"

namespace kovalt {

namespace {

const char* const versionLine = "Kovalt 1.0 (c) 2026 the Kovalt developers";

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

// Some suites end every line with a NUL byte ("...; bm Nb3<NUL>"): it is read as a
// blank, in the operations as in the FEN, and never as text after a move.
void nulAsBlank(std::string& line) { std::replace(line.begin(), line.end(), '\0', ' '); }

// A line that holds no position: blank, or a comment, whose first non-blank character
// is '#' (a comment indented by hand is still a comment).
bool holdsNoPosition(std::string_view line) {
    const auto first = std::find_if_not(line.begin(), line.end(), isBlank);
    return first == line.end() || *first == '#';
}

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
    // One pass reads the file as it goes; several read it once and judge what was read.
    TestFile testFile(o.file, o.loop > 1);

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
        std::string line;
        uint64_t lineNumber = 0;
        while (testFile.nextLine(line)) {
            ++lineNumber;
            judge.report.prefix = o.file + ":" + std::to_string(lineNumber) + ": ";
            try {
                if (lineNumber == 1 && line.starts_with(byteOrderMark)) line.erase(0, byteOrderMark.size());
                nulAsBlank(line);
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
                // A line that is not sent costs the engine nothing: it is reset only for a
                // position it searches. Resets for lines it never saw would pile up behind
                // the next "isready", and thousands of comment lines would make a healthy
                // engine with a large Hash look hung.
                engine->newGame();
                engine->setPosition(board->toFen());
                engine->go(limits, chrono);
                const Move mv = engine->awaitBestMove(chrono, o.verbose, o.movetime);
                judge.judge(mv, engine->bestMoveWord, line, *board, engine->info[0], o.quiet, o.MEA, bonus, stdout);
                if (o.verbose) judge.writeTotal(stdout);
            } catch (const EngineTimeout& e) {
                // A hung engine is named with the line it hung on.
                throw EngineTimeout(judge.report.prefix + e.what());
            }
            // What is judged is written at once: an interrupted run keeps it.
            flushOutput(stdout);
        }
    }

    judge.writeSummary(o.MEA, stdout);
    flushOutput(stdout);
    engine->quit();
    return 0;
}

}  // namespace

int kovaltMain(int argc, char** argv, const Engine::Patience& patience) {
    // A file-size limit on the output or the debug log fails the write that passes it:
    // the debug log is then left and the run goes on, the output ends the run with its
    // reason, and either way the engine is ended and what was judged is kept.
    failWritesPastSizeLimit();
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
