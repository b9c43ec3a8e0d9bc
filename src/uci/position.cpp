// "position": the engine's position from the start position or a FEN, then moves.
#include <algorithm>
#include <memory>

#include "board/searchable.hpp"
#include "uci/refusal.hpp"
#include "uci/uci.hpp"

namespace kovalt {

namespace {

constexpr std::string_view startposWord = "startpos", fenWord = "fen", movesWord = "moves";

// The text after the first word that is `word`; empty when no word is.
std::string_view after(std::string_view text, std::string_view word) {
    size_t at = 0;
    for (std::string_view w = nextWord(text, at); !w.empty(); w = nextWord(text, at))
        if (w == word) return text.substr(at);
    return {};
}

}  // namespace

void Uci::position(std::string_view text) {
    // Until a position is accepted again, a refused one (or one that fails on the way)
    // leaves the engine without a position of the client's: "go" answers no move.
    const bool hadPosition = !positionRefused;
    positionRefused = true;
    if (!accept(text, hadPosition)) return;
    positionRefused = false;
    placeTasks();
}

bool Uci::accept(std::string_view text, bool hadPosition) {
    // Everything happens on a copy: a refused text leaves the board whole and as it was,
    // though no longer a position of the client's.
    auto next = std::make_unique<Board>(board);
    // The keywords are whole words, and the first of them says where the position
    // comes from; words before it are passed over. "moves" first plays the moves on the
    // engine's own position.
    std::string_view rest = text;
    bool given = false;  // by "startpos" or "fen"
    size_t at = 0;
    for (std::string_view w = nextWord(text, at); !w.empty(); w = nextWord(text, at)) {
        if (w == startposWord) {
            next->set(Board::startFen);
            rest = text.substr(at);
            given = true;
            break;
        }
        if (w == fenWord) {
            // The reader takes the FEN fields at the start and leaves what follows.
            rest = text.substr(at);
            if (const char* why = next->read(rest).refused) {
                message.send(refusal::positionAnswer(refusal::badFen(why)));
                return false;
            }
            given = true;
            break;
        }
        if (w == movesWord) break;
    }
    // Moves played on a position the client did not mean would make yet another one.
    if (!given && !hadPosition) {
        message.send(refusal::positionAnswer(refusal::nothingToPlayOn));
        return false;
    }
    // The search takes every position this accepts, so a position with legal moves
    // always gets one of them as its answer.
    if (const std::string_view why = unsearchable(*next); !why.empty()) {
        message.send(refusal::positionAnswer(refusal::notTaken(why)));
        return false;
    }

    // One move that does not play refuses the whole line: the moves after it were meant
    // for a game that did not happen. A word is a move only when it is one move and no
    // more: "e2e4e7e5" or "e2e4," played as e2e4 would be a move the client never wrote.
    const std::string_view moveList = after(rest, movesWord);
    size_t number = 0;
    at = 0;
    for (std::string_view word = nextWord(moveList, at); !word.empty(); word = nextWord(moveList, at)) {
        ++number;
        const Move m = fromPanWord(word);
        if (!next->isLegal(m)) {
            message.send(refusal::positionAnswer(refusal::notAMove(word, number)));
            return false;
        }
        // An answer for the game cut short would be a move of another position.
        if (next->ply >= gamePlyMax) {
            message.send(refusal::positionAnswer(refusal::tooLong(word, number)));
            return false;
        }
        next->update(m);
    }

    board = *next;
    return true;
}

void Uci::searchmoves(const std::vector<std::string_view>& words) {
    for (const std::string_view word : words) {
        // A word is a move only when it is exactly one, as in "position": e2e4junk or
        // e2e4e7e5 is passed over like an illegal move, never read as e2e4.
        const Move m = fromPanWord(word);
        if (!board.isLegal(m)) continue;
        // Once each: a move named twice would be searched, and reported, twice.
        const auto end = moves.item + moves.end;
        if (std::find_if(moves.item, end, [m](const MoveItem& i) { return i.move == m; }) != end) continue;
        // A list holds 256 moves; a longer list can only repeat moves already in it.
        if (moves.end < static_cast<uint64_t>(Moves::capacity)) moves.item[moves.end++] = MoveItem{m, 0};
    }
}

}  // namespace kovalt
