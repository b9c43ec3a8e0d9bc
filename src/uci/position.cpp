// "position": the engine's position from the start position or a FEN, then moves.
#include <algorithm>
#include <memory>

#include "uci/uci.hpp"

namespace kovalt {

namespace {

// The piece placement with every empty square written as '1', so that two spellings
// of one placement compare equal.
std::string expandPlacement(std::string_view placement) {
    std::string out;
    for (const char c : placement) {
        if (c >= '1' && c <= '8') out.append(static_cast<size_t>(c - '0'), '1');
        else if (c == '#') out += '1';
        else out += c;
    }
    return out;
}

// The FEN reader falls back to the start position on a text it refuses. A position it
// accepted keeps the text's placement and side to move, so a difference in either
// tells the two apart.
bool fenTaken(std::string_view fen, const Board& board) {
    const std::vector<std::string_view> given = words(fen);
    const std::string written = board.toFen();
    const std::vector<std::string_view> taken = words(written);
    if (given.size() < 2) return false;
    return expandPlacement(given[0]) == expandPlacement(taken[0]) && given[1][0] == taken[1][0];
}

}  // namespace


std::string unsearchable(const Board& board) {
    for (const Color c : {Color::white, Color::black}) {
        if (board.count(Piece::king, c) != 1) return "a side without exactly one king";
        if (std::popcount(board.color[c]) > Uci::menMax) return "more than 16 men of a side";
    }
    constexpr Bitboard firstAndLastRanks = 0xFF000000000000FFull;
    if (board.piece[Piece::pawn] & firstAndLastRanks) return "a pawn on the first or last rank";
    const Color enemy = opponent(board.player);
    if (board.isSquareAttacked(board.xKing[enemy], board.player, board.color[board.player], board.occupancy()))
        return "the side not to move in check";
    return {};
}

void Uci::position(std::string_view text) {
    // Everything happens on a copy, so that a refused text leaves the position as it was.
    auto next = std::make_unique<Board>(board);
    std::string_view rest = text;
    if (const size_t at = text.find("startpos"); at != std::string_view::npos) {
        next->set(Board::startFen);
        rest = text.substr(at + 8);
    } else if (const size_t fen = text.find("fen"); fen != std::string_view::npos) {
        rest = text.substr(fen + 3);
        next->set(rest);
        if (!fenTaken(rest, *next)) {
            message.send("info error bad FEN, the position stays as it was");
            return;
        }
        if (const std::string why = unsearchable(*next); !why.empty()) {
            message.send("info error position refused, ", why, "; the position stays as it was");
            return;
        }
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
