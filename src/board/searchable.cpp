// Which positions the generator, the move list and the search can take.
#include "board/searchable.hpp"

#include <algorithm>
#include <bit>

namespace kovalt {

namespace {

constexpr int pawnsMax = 8;
constexpr Bitboard firstAndLastRanks = 0xFF000000000000FFull;

// Men of a side beyond the initial set of their kind, each of which needs a pawn that
// promoted. With at most 16 men, at most 8 pawns and no more of them than missing
// pawns, no position has more legal moves than a move list holds, and moves only ever
// take men off or turn a pawn into one more promoted man.
int promotedMen(const Board& b, Color c) {
    const auto beyond = [&](Piece p, int initial) { return std::max(0, b.count(p, c) - initial); };
    return beyond(Piece::knight, 2) + beyond(Piece::bishop, 2) + beyond(Piece::rook, 2) + beyond(Piece::queen, 1);
}

}  // namespace

std::string_view unsearchable(const Board& board) {
    for (const Color c : {Color::white, Color::black}) {
        if (board.count(Piece::king, c) != 1) return "a side without exactly one king";
        if (std::popcount(board.color[c]) > menMax) return "more than 16 men of a side";
        const int pawns = board.count(Piece::pawn, c);
        if (pawns > pawnsMax) return "more than 8 pawns of a side";
        if (promotedMen(board, c) > pawnsMax - pawns) return "more promoted men than the side's missing pawns";
    }
    if (board.piece[Piece::pawn] & firstAndLastRanks) return "a pawn on the first or last rank";
    const Color enemy = opponent(board.player);
    if (board.isSquareAttacked(board.xKing[enemy], board.player, board.color[board.player], board.occupancy()))
        return "the side not to move in check";
    return {};
}

}  // namespace kovalt
