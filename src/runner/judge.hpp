#pragma once
// Judging the engine's answers against a test line's operations, the MEA score and
// the summaries.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "board/move.hpp"
#include "client/engine.hpp"

namespace kovalt {

class Board;

struct Tally {
    uint64_t absent = 0;
    uint64_t found = 0;
    uint64_t missed = 0;
};

// " f name found / f+m problems (pct%);", or nothing when the tally has no position.
std::string tallyText(const Tally& tally, std::string_view name);
// "a/x (pct%)", or "none" when the maximum is 0: no points were there to score.
std::string meaText(double achieved, double maximum);

// The value of the operation named by the opcode ("bm", "am", "dm", "c0", "id"): after
// the first word outside quoted text that is the opcode, the text up to the next ';'
// outside quoted text or the end of the line (white space after the opcode included);
// empty when no word is the opcode. Words end at blanks, tabs, ';' and '"'; quoted text
// runs from a '"' to the next one, and a '"' without a closing one quotes nothing.
std::string_view operationValue(std::string_view line, std::string_view opcode);

// Time bonus: 3 for a lock time of at most 1 % of the move time, 1 from 80 % on,
// logarithmic in between.
struct MeaConstants {
    double lo = 0, hi = 0, a = 0, b = 0;
    double factor(double lockTime) const;
};
MeaConstants computeMeaConstants(double moveTime);

// One item of a "c0" list: a move and its points, or a text without "=" that gives
// none (the move is then the whole item).
struct MeaItem {
    std::string move;
    std::string points;
    bool hasPoints = true;
};
// The items of a "c0" value, blank items left out. Neither moves nor points are read
// here: the judge reads them and reports what does not read.
std::vector<MeaItem> meaItems(std::string_view value);

// Where the faults of a test line's own text are reported: one line each on the file,
// after a prefix that names the test file and the line ("suite.epd:12: "). Such a fault
// never ends the run: the line is judged as well as it reads.
struct FaultReport {
    std::FILE* file = stderr;
    std::string prefix;

    void operator()(std::string_view what) const;
};

struct Judge {
    Tally best, avoid, mate;
    uint64_t positions = 0;
    double nodes = 0, time = 0, lockTime = 0, depth = 0;
    double achieved = 0, maximum = 0;
    MeaConstants mea;
    FaultReport report;

    // Adds the position to the totals, judges the engine's move (mv, read from its word
    // after "bestmove", which names it when it is no legal move) and writes the result
    // line (unless quiet) and the MEA line (MEA mode, unless quiet). A move of "bm",
    // "am" or "c0" that names no legal move is reported and matches nothing; a "bm" or
    // "am" none of whose moves reads is reported and leaves the position out of that
    // tally. A "dm" that is not a positive whole number is reported and leaves the
    // position without a mate verdict; a "c0" item without "=" or whose points do not
    // read is reported and passed over.
    void judge(Move mv, std::string_view word, std::string_view line, Board& board, const Engine::Info& record,
               bool quiet, bool MEA, bool bonus, std::FILE* out);
    void writeSummary(bool MEA, std::FILE* out) const;
    void writeTotal(std::FILE* out) const;
};

}  // namespace kovalt
