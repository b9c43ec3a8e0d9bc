// The position's simple operations: construction, clear, dup, mirror, keys from scratch
// and the draw rules.
#include <cstdlib>
#include <utility>

#include "board/board.hpp"
#include "board/play.hpp"

namespace kovalt {

Board::Board() { set(startFen); }

void Board::clear() {
    for (Bitboard& b : piece) b = 0;
    color[Color::white] = color[Color::black] = 0;
    for (CPiece& cp : cpiece) cp = CPiece::none;
    stack[0] = Stack{};
    xKing[Color::white] = xKing[Color::black] = Square::none;
    player = Color::white;
    ply = 0;
}

std::unique_ptr<Board> Board::dup() const { return std::make_unique<Board>(*this); }

Key Board::computeKey() const {
    const Stack& s = stack[ply];
    Key k = key::color[player] ^ key::enpassant[s.enpassant] ^ key::castling[s.castling];
    for (Bitboard b = occupancy(); b;) {
        const Square x = popSquare(b);
        k ^= key::square[cpiece[x]][x];
    }
    return k;
}

PawnKey Board::computePawnKey() const {
    PawnKey k = 0;
    for (Bitboard b = piece[Piece::pawn] | piece[Piece::king]; b;) {
        const Square x = popSquare(b);
        k ^= key::square[cpiece[x]][x];
    }
    return k;
}

void Board::mirror() {
    for (Bitboard& b : piece) b = byteswap(b);
    const Bitboard white = color[Color::white];
    color[Color::white] = byteswap(color[Color::black]);
    color[Color::black] = byteswap(white);

    for (int s = 0; s < 32; ++s) std::swap(cpiece[s], cpiece[s ^ 56]);
    for (CPiece& cp : cpiece)
        if (cp != CPiece::none) cp = opponent(cp);

    // A side without a king keeps having none.
    const auto mirrored = [](Square s) { return s == Square::none ? s : mirrorSquare(s); };
    const Square whiteKing = xKing[Color::white];
    xKing[Color::white] = mirrored(xKing[Color::black]);
    xKing[Color::black] = mirrored(whiteKing);

    player = opponent(player);

    for (int i = 0; i <= ply; ++i) {
        Stack& s = stack[i];
        s.pins = byteswap(s.pins);
        s.checkers = byteswap(s.checkers);
        s.castling = Castling(((s.castling >> 2) & 3) | ((s.castling & 3) << 2));
        if (s.enpassant != Square::none) s.enpassant = mirrorSquare(s.enpassant);
    }
    stack[ply].key = computeKey();
    stack[ply].pawnKey = computePawnKey();
}

Result Board::isDraw() const {
    const int n = ply, f = stack[n].fifty;

    // The position must stand on the board for the third time; only the window since
    // the last capture or pawn move can hold a repetition.
    const int low = n - f < 0 ? 0 : n - f;
    const uint32_t current = uint32_t(stack[n].key >> 32);
    int matches = 0;
    for (int i = n - 4; i >= low; i -= 2)
        if (uint32_t(stack[i].key >> 32) == current && ++matches == 2) return Result::repetition;

    // A side checkmated on the move that brings the count to 100 is mated, not
    // drawn. Only a check at that count costs the look for a legal move.
    if (f >= fiftyMoveLimit && !(inCheck() && play::countLegal(*this) == 0)) return Result::fifty;

    if (piece[Piece::pawn] | piece[Piece::rook] | piece[Piece::queen]) return Result::game;
    const Bitboard minors = piece[Piece::knight] | piece[Piece::bishop];
    if (std::popcount(minors) < 2) return Result::insufficientMaterial;
    if (piece[Piece::knight]) return Result::game;
    // Only bishops are left: they must all be one side's and all on one colour of square.
    const int men = std::abs(std::popcount(color[Color::white]) - std::popcount(color[Color::black]));
    if (men != std::popcount(piece[Piece::bishop])) return Result::game;
    constexpr Bitboard dark = 0xAA55AA55AA55AA55;
    const Bitboard bishops = piece[Piece::bishop];
    if (!(bishops & dark) || !(bishops & ~dark)) return Result::insufficientMaterial;
    return Result::game;
}

}  // namespace kovalt
