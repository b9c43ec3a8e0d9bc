#pragma once
// Positions for tuning, taken from played games: each labelled with the game's result
// and, when the PGN comment of the move played from it carries one, the search score
// of the side that moved.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt::tune {

struct Sample {
    std::string fen;
    float result = 0.5f;   // the game's result from white's view: 1, 0.5 or 0
    float score = 0;       // white's view, centipawns; valid when hasScore
    bool hasScore = false;
};

struct Filter {
    int skipPlies = 8;      // leave out the first plies of every game (the opening)
    int maxScore = 2000;    // leave out positions whose search score is beyond this (centipawns)
    bool quietOnly = true;  // leave out positions in check and those where a tactical move was played
};

// Appends the samples of every finished game of the PGN text; a position seen before
// (same key) is taken once. Returns the number of games read.
int64_t addSamples(std::string_view pgn, const Filter& filter, std::vector<Sample>& out,
                   std::vector<uint64_t>& seenKeys);

// The score in a "{+0.35/12 0.52s}" style comment, in centipawns; false when the
// comment holds none or a mate.
bool commentScore(std::string_view comment, int& centipawns);

}  // namespace kovalt::tune
