#pragma once
// The value types of the chess position and the 16-bit move word.
//
// Each enum lives in a namespace of its own so that its members (several are called
// `none`) do not collide; the type itself is brought into namespace kovalt, and its
// members are written qualified: Square::e1, Piece::none, Color::black, CPiece::whiteKing.
// They convert to int implicitly, so they index arrays directly.
#include <bit>
#include <cstdint>
#include <string_view>

namespace kovalt {

namespace squares {
enum Square : uint8_t {
    a1, b1, c1, d1, e1, f1, g1, h1,
    a2, b2, c2, d2, e2, f2, g2, h2,
    a3, b3, c3, d3, e3, f3, g3, h3,
    a4, b4, c4, d4, e4, f4, g4, h4,
    a5, b5, c5, d5, e5, f5, g5, h5,
    a6, b6, c6, d6, e6, f6, g6, h6,
    a7, b7, c7, d7, e7, f7, g7, h7,
    a8, b8, c8, d8, e8, f8, g8, h8,
    size = 64,  // number of squares
    none = 65   // no square
};
}  // namespace squares
using squares::Square;

namespace colors {
enum Color : uint8_t { white = 0, black = 1 };
}  // namespace colors
using colors::Color;

namespace pieces {
enum Piece : uint8_t { none = 0, pawn = 1, knight = 2, bishop = 3, rook = 4, queen = 5, king = 6 };
}  // namespace pieces
using pieces::Piece;

// A man of a colour: 2 * piece - 1 + colour; 0 is an empty square.
namespace cpieces {
enum CPiece : uint8_t {
    none = 0,
    whitePawn = 1, blackPawn = 2,
    whiteKnight = 3, blackKnight = 4,
    whiteBishop = 5, blackBishop = 6,
    whiteRook = 7, blackRook = 8,
    whiteQueen = 9, blackQueen = 10,
    whiteKing = 11, blackKing = 12
};
}  // namespace cpieces
using cpieces::CPiece;

// Castling rights, a bit set: 1 white king side, 2 white queen side, 4 black king side,
// 8 black queen side.
using Castling = uint8_t;

namespace results {
enum Result : int {
    game = 0,             // the game goes on
    repetition = 2,       // draw by repetition
    fifty = 3,            // draw by the fifty-move rule
    insufficientMaterial = 4,
    stalemate = 5,
    whiteWin = 6,
    blackWin = 7
};
}  // namespace results
using results::Result;

using Key = uint64_t;      // Zobrist key of a whole position
using PawnKey = uint64_t;  // Zobrist key of the pawns and kings only

// Move word: from square in bits 0-5, to square in bits 6-11, promotion piece in bits
// 12-14; 0 is no move (and, when made, the null move).
using Move = uint16_t;

// 64-bit set of squares, bit i standing for square i.
using Bitboard = uint64_t;

// --- squares -------------------------------------------------------------------------

constexpr int file(Square s) { return s & 7; }
constexpr int rank(Square s) { return s >> 3; }
constexpr Square toSquare(int f, int r) { return Square(r * 8 + f); }
// The vertical mirror image (rank 1 <-> rank 8).
constexpr Square mirrorSquare(Square s) { return Square(s ^ 56); }

// "e3", "h8"; 64 is "size" and 65 "none"; any other value "?".
constexpr std::string_view squareName(Square s) {
    constexpr std::string_view names[66] = {
        "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1",
        "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
        "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3",
        "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
        "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5",
        "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
        "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7",
        "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8",
        "size", "none"};
    return s < 66 ? names[s] : std::string_view("?");
}

// --- colours and men -----------------------------------------------------------------

constexpr Color opponent(Color c) { return Color(c ^ 1); }
constexpr Piece toPiece(CPiece cp) { return Piece((cp + 1) / 2); }
constexpr CPiece toCPiece(Piece p, Color c) { return CPiece(2 * p - 1 + c); }
// 3 (neither white nor black) for the empty square.
constexpr Color toColor(CPiece cp) {
    constexpr uint8_t table[13] = {3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    return Color(table[cp]);
}
// The same man in the other colour (defined for the twelve men only).
constexpr CPiece opponent(CPiece cp) { return CPiece(cp & 1 ? cp + 1 : cp - 1); }

// --- move words ----------------------------------------------------------------------

constexpr Square moveFrom(Move m) { return Square(m & 63); }
constexpr Square moveTo(Move m) { return Square((m >> 6) & 63); }
constexpr Piece movePromotion(Move m) { return Piece((m >> 12) & 7); }
constexpr Move toMove(Square from, Square to, Piece promotion = Piece::none) {
    return Move(from | to << 6 | promotion << 12);
}

// --- bitboards -----------------------------------------------------------------------

constexpr Bitboard bit(int s) { return Bitboard(1) << s; }
constexpr Square firstSquare(Bitboard b) { return Square(std::countr_zero(b)); }
// Removes the lowest square of a non-empty set and returns it.
constexpr Square popSquare(Bitboard& b) {
    const Square s = firstSquare(b);
    b &= b - 1;
    return s;
}
// Reverses the order of the eight bytes (the ranks).
constexpr Bitboard byteswap(Bitboard b) { return __builtin_bswap64(b); }

}  // namespace kovalt
