#pragma once
// One game between two players from a start position, under a time control, ended by
// the rules, by agreed adjudication or by a fault of one side.
#include <cstdint>
#include <string>

#include "board/types.hpp"
#include "match/player.hpp"
#include "match/record.hpp"

namespace kovalt {
class Board;
}

namespace kovalt::match {

struct TimeControl {
    enum class Kind { clock, movetime, nodes, depth } kind = Kind::clock;
    double base = 10, increment = 0.1;  // seconds, for a clock
    int64_t movetime = 100;             // milliseconds per move
    uint64_t nodes = 10000;             // per move
    int depth = 8;                      // per move
    // Grace on the clock (or on the move time) before a slow answer is a time loss.
    double margin = 0.1;
    // Seconds a clock loses on every move beyond the answer's own (a slow link): the
    // answer must come that much sooner.
    double loss = 0;
    // How long a node- or depth-limited search may take before it counts as hung.
    double hungAfter = 60;

    // The PGN TimeControl text: "10+0.1", "0.1/move" style text for fixed limits.
    std::string pgnText() const;
};

// Agreed adjudication; a count of 0 switches that kind off.
struct Adjudication {
    int drawMoves = 0;     // both sides' last scores within drawScore for this many moves each
    int drawScore = 10;    // centipawns
    int drawAfter = 40;    // not before this full move number
    int winMoves = 0;      // both sides agree on a winner by at least winScore this many times
    int winScore = 1000;   // centipawns
};

// The end of a game by the rules for the position on the board, or Outcome::unfinished.
struct RuleEnd {
    Outcome outcome = Outcome::unfinished;
    std::string reason;
};
RuleEnd ruleEnd(const Board& board);

// Plays one game; `white` and `black` must be started. Fills every field of the record
// except `round`. A player that loses by a fault is restarted before it returns.
GameRecord playGame(Player& white, Player& black, const std::string& fen, const TimeControl& tc,
                    const Adjudication& adjudication);

}  // namespace kovalt::match
