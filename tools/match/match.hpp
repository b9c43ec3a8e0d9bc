#pragma once
// A match between two engines: the openings played in pairs with colours swapped,
// several games at once, results tallied and written as PGN while it runs.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "match/game.hpp"
#include "match/stats.hpp"

namespace kovalt::match {

struct MatchOptions {
    EngineSpec first, second;
    std::vector<std::string> openings;  // FEN texts; empty means the start position
    int64_t games = 0;                  // 0: every opening twice
    int concurrency = 1;
    TimeControl tc;
    Adjudication adjudication;
    std::optional<Sprt> sprt;
    std::string pgnPath;                // empty: no PGN
    std::string event = "Kovalt match";
    bool quiet = false;                 // no line per game
};

struct MatchResult {
    Tally tally;                        // from the first engine's view
    int64_t byTermination[6] = {};      // by Termination
    int64_t faultsOfFirst = 0, faultsOfSecond = 0;  // time losses, illegal moves, crashes
    bool stoppedBySprt = false;
    // The tally when the SPRT decided: the games still in progress then are added to
    // `tally` afterwards and may take the ratio back inside the bounds.
    Tally sprtTally;
    std::vector<GameRecord> games;      // in the order they finished
};

// The FEN of every position line of an EPD file (blank and '#' lines skipped).
std::vector<std::string> readOpenings(const std::string& path);

// Plays the match; progress goes to `out`. A stop request (for example from a signal
// handler) lets the games in progress finish and starts no new one.
MatchResult runMatch(const MatchOptions& options, std::ostream& out, const std::atomic<bool>* stopRequest = nullptr);

// The summary lines: games, W/D/L, score, Elo with its interval, SPRT state, faults.
void printSummary(const MatchOptions& options, const MatchResult& result, std::ostream& out);

}  // namespace kovalt::match
