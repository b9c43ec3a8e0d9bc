// "position": the engine's position from the start position or a FEN, then moves.
#include <algorithm>
#include <memory>

#include "board/searchable.hpp"
#include "uci/uci.hpp"

namespace kovalt {

void Uci::position(std::string_view text) {
    // Everything happens on a copy, so that a refused text leaves the position as it was.
    auto next = std::make_unique<Board>(board);
    std::string_view rest = text;
    if (const size_t at = text.find("startpos"); at != std::string_view::npos) {
        next->set(Board::startFen);
        rest = text.substr(at + 8);
    } else if (const size_t fen = text.find("fen"); fen != std::string_view::npos) {
        rest = text.substr(fen + 3);
        if (const char* why = next->read(rest).refused) {
            message.send("info error bad FEN (", why, "); the position stays as it was");
            return;
        }
    }
    // The search takes every position this accepts, so a position with legal moves
    // always gets one of them as its answer.
    if (const std::string_view why = unsearchable(*next); !why.empty()) {
        message.send("info error position refused, ", why, "; the position stays as it was");
        return;
    }

    if (const size_t at = rest.find("moves"); at != std::string_view::npos) {
        for (const std::string_view word : words(rest.substr(at + 5))) {
            const Move m = fromPan(word);
            if (!next->isLegal(m)) {
                message.send("info error ", word, " is not a legal move");
                continue;
            }
            if (next->ply >= gamePlyMax) {
                message.send("info error ", word, " and the moves after it do not fit: the game is too long to search");
                break;
            }
            next->update(m);
        }
    }

    board = *next;
    placeTasks();
}

void Uci::searchmoves(const std::vector<std::string_view>& words) {
    for (const std::string_view word : words) {
        const Move m = fromPan(word);
        if (!board.isLegal(m)) continue;
        // Once each: a move named twice would be searched, and reported, twice.
        const auto end = moves.item + moves.end;
        if (std::find_if(moves.item, end, [m](const MoveItem& i) { return i.move == m; }) != end) continue;
        // A list holds 256 moves; a longer list can only repeat moves already in it.
        if (moves.end < static_cast<uint64_t>(Moves::capacity)) moves.item[moves.end++] = MoveItem{m, 0};
    }
}

}  // namespace kovalt
