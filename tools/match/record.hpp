#pragma once
// One finished game as the match runner keeps it and writes it out.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/types.hpp"

namespace kovalt::match {

enum class Outcome { unfinished, whiteWin, blackWin, draw };

// How a game ended; everything but `rules` and `adjudication` is a fault of the loser.
enum class Termination { rules, adjudication, timeForfeit, illegalMove, crash, unfinished };

// The PGN result text: "1-0", "0-1", "1/2-1/2" or "*".
std::string_view resultText(Outcome outcome);
// The PGN Termination tag value of an end.
std::string_view terminationText(Termination termination);

// What one side said about its move: kept for the comment after the move.
struct MoveNote {
    int32_t score = INT32_MIN;  // centipawns or mate code from the mover's view; INT32_MIN none
    int32_t depth = 0;
    double seconds = 0;
};

struct GameRecord {
    int round = 0;           // 1-based game number of the match
    std::string white, black;
    std::string fen;         // the start position, six fields
    std::string timeControl; // PGN TimeControl text, "-" when none
    std::vector<Move> moves;
    std::vector<MoveNote> notes;  // one per move, or none at all
    Outcome outcome = Outcome::unfinished;
    Termination termination = Termination::unfinished;
    std::string reason;      // a few words, e.g. "white mates", "black loses on time"
};

}  // namespace kovalt::match
