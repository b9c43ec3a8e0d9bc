#pragma once
// Move lists, quiet-move history, principal-variation lines and move text.
#include <cstdint>
#include <string>
#include <string_view>

#include "board/types.hpp"

namespace kovalt {

class Board;

// One entry of a move list: the move word and its ordering value (higher first).
struct MoveItem {
    Move move = 0;
    int16_t value = 0;
};
static_assert(sizeof(MoveItem) == 4);

// Counters of quiet moves by the mover's coloured piece and the target square.
// Row 0 (no piece) is never used.
struct History {
    uint16_t good[13][64] = {};
    uint16_t bad[13][64] = {};

    void clear();
    void rescale(int32_t d);
};

// The move list of a position plus the staged picker's state. The generators append
// the move half of item[end] and advance end; they never reset the list.
struct Moves {
    static constexpr int capacity = 256;
    static constexpr Move noMoves[2] = {0, 0};  // for a start without hash moves or killers

    // The picker's stages, in the order a list goes through them; a position in check
    // starts at evasions, which hands out every legal move.
    enum Stage : uint32_t {
        firstHash = 0,
        secondHash = 1,
        tactical = 2,
        goodTactical = 3,
        firstKiller = 4,
        secondKiller = 5,
        refutationMove = 6,
        quiet = 7,
        evasions = 8,
        rest = 9
    };

    MoveItem item[capacity] = {};
    uint64_t index = 0;
    uint64_t end = 0;
    bool tacticalOnly = false;
    Move hashMove[2] = {0, 0};
    Move killer[2] = {0, 0};
    Move refutation = 0;
    History* history = nullptr;
    uint32_t stage = 0;

    // The ways to start the picker on a position. Each resets the picker's whole state
    // (the items are overwritten as the list fills); then selectMove is called with the
    // same position until it hands out move 0.
    //
    // Every legal move: the hash moves, the tactical moves that do not lose material,
    // the killers and the refutation move, the quiet moves ordered by the history, the
    // losing tactical moves (the search nodes and the root list).
    void startMain(bool inCheck, const Move (&hash)[2], const Move (&killers)[2], Move counter,
                   History* quietHistory) {
        start(inCheck, false, hash, killers, counter, quietHistory);
    }
    // The hash moves, then the tactical moves only, losing ones included; in check every
    // evasion (ProbCut and the quiescence searches). Killers and history would never be
    // read here: this list ends before the quiet stage.
    void startCaptures(bool inCheck, const Move (&hash)[2] = noMoves) {
        start(inCheck, true, hash, noMoves, 0, nullptr);
    }

    // The staged picker: hands out the next item; its move is 0 once the list is done.
    MoveItem& selectMove(const Board& board);
    std::string toString() const;

private:
    void start(bool inCheck, bool onlyTactical, const Move (&hash)[2], const Move (&killers)[2], Move counter,
               History* quietHistory) {
        index = end = 0;
        stage = inCheck ? evasions : firstHash;
        tacticalOnly = onlyTactical;
        hashMove[0] = hash[0];
        hashMove[1] = hash[1];
        killer[0] = killers[0];
        killer[1] = killers[1];
        refutation = counter;
        history = quietHistory;
    }
};

// A principal variation; whoever appends stops at 128 moves.
struct Line {
    static constexpr int capacity = 128;

    Move move[capacity] = {};
    int32_t n = 0;

    // Each move in coordinate text followed by one blank.
    std::string toString() const;
};

// Coordinate text: from square, to square, lower-case promotion letter; "0000" for 0.
std::string toPan(Move move);
// Reads a coordinate word; 0 when the text names no move. Legality is not tested.
Move fromPan(std::string_view text);
// The same for a word that must be exactly one move: four characters, or five with a
// promotion letter (case ignored); any other word names no move (0), rather than the
// move its first letters make.
Move fromPanWord(std::string_view word);

// Standard algebraic text of move 0 or of a legal move of the board's position.
// A checking move is made and taken back to tell "+" from "#".
std::string toSan(Move move, Board& board);
// What a move text names in a position: exactly one legal move, or why it names none.
// A move may be followed by an en-passant mark ("e.p." or "ep"), a check or mate sign
// ("+", "++", "#") and an annotation ("!", "?", "!!", "??", "!?", "?!"); any other text
// after it makes the text name no move, as does a text that fits two legal moves.
struct SanRead {
    enum class Fault : uint8_t {
        none,       // names `move`
        noMove,     // reads as a move, but no legal move of the position fits it
        notAMove,   // does not read as a move at all, legal or not
        ambiguous,  // fits more than one legal move; `fits` holds two of them
        trailing,   // names fits[0], but text follows it from `end` on
    };
    Move move = 0;  // the move named; 0 with any fault
    Fault fault = Fault::noMove;
    bool coordinates = false;  // read as coordinate text in place of SAN
    Move fits[2] = {};         // the moves the text fits, for a fault's report
    size_t end = 0;            // where the move's own text ends
};

// Reads standard algebraic text, also in its long form with the origin square and a '-'
// or 'x' before the target ("Nb1-d2", "e4-e5", "e4xd5"), or coordinate text in its
// place, also with such a separator ("b1-d2"). Writes nothing: the caller knows where
// the text came from and reports it there.
SanRead parseSan(std::string_view text, const Board& board);
// The move that parseSan finds without a fault, else 0; tells through `coordinates`,
// when given, whether the text was coordinate text.
Move fromSan(std::string_view text, const Board& board, bool* coordinates = nullptr);

}  // namespace kovalt
