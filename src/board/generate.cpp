// Legal move generation, move validation and the end-of-game test.
#include "board/play.hpp"

namespace kovalt {

// Appends the legal moves of mode G after the items already in the list. The writer starts at
// item[end], and the side to move selects the colour the generator is specialised for. The
// generator assumes the side to move is not in check.
template <Generate G>
void Board::generateMoves(Moves& moves) const {
    play::Writer<MoveItem> out{moves.item + moves.end};
    if (player == Color::white) play::generateMoves<Color::white, G>(*this, out);
    else play::generateMoves<Color::black, G>(*this, out);
    // The new end is how far the writer advanced, so items before the old end stay as they were.
    moves.end = static_cast<uint64_t>(out.out - moves.item);
}

template <Generate G>
void Board::generateWhitePawnMoves(Moves& moves, Bitboard pawns, Bitboard captureTargets,
                                   Bitboard pushTargets) const {
    play::Writer<MoveItem> out{moves.item + moves.end};
    // Pawns on the first or last rank are masked out, as in the full generator, which never moves
    // them.
    play::pawnMoves<Color::white, G>(*this, out, pawns & ~(play::rankBit(0) | play::rankBit(7)), captureTargets,
                                  pushTargets);
    moves.end = static_cast<uint64_t>(out.out - moves.item);
}

template <Generate G>
void Board::generateBlackPawnMoves(Moves& moves, Bitboard pawns, Bitboard captureTargets,
                                   Bitboard pushTargets) const {
    play::Writer<MoveItem> out{moves.item + moves.end};
    play::pawnMoves<Color::black, G>(*this, out, pawns & ~(play::rankBit(0) | play::rankBit(7)), captureTargets,
                                  pushTargets);
    moves.end = static_cast<uint64_t>(out.out - moves.item);
}

// Only these modes are built; the pawn helpers exist for Generate::all alone.
template void Board::generateMoves<Generate::all>(Moves&) const;
template void Board::generateMoves<Generate::tactical>(Moves&) const;
template void Board::generateMoves<Generate::quiet>(Moves&) const;
template void Board::generateWhitePawnMoves<Generate::all>(Moves&, Bitboard, Bitboard, Bitboard) const;
template void Board::generateBlackPawnMoves<Generate::all>(Moves&, Bitboard, Bitboard, Bitboard) const;

void Board::generateEvasions(Moves& moves) const {
    play::Writer<MoveItem> out{moves.item + moves.end};
    if (player == Color::white) play::generateEvasions<Color::white>(*this, out);
    else play::generateEvasions<Color::black>(*this, out);
    moves.end = static_cast<uint64_t>(out.out - moves.item);
}

// Tests a move word from any source against this position without making it. The checks run in
// order: table shape, mover colour, clear path, pawn and promotion rules, target, castling, and
// last the safety of the own king.
bool Board::isLegal(Move m) const {
    // Bit 15 is never set in a move word: such a word is no move.
    if (m & 0x8000) return false;
    const Square f = moveFrom(m);
    const Square t = moveTo(m);
    const Piece q = movePromotion(m);
    const Color p = player;
    const CPiece man = cpiece[f];
    const Piece kind = toPiece(man);
    const Square k = xKing[p];
    if (k >= Square::size) return false;  // no king: nothing can be played

    // XOR with 0xE38 flips the ranks of both squares, so a black e7e5 (52 to 36) is looked up as
    // e2e4 (12 to 28).
    if (!legal[kind][(m ^ (p == Color::black ? 0xE38 : 0)) & 0xFFF]) return false;
    if (toColor(man) != p) return false;
    const Bitboard occupancy = ~piece[0];
    if (mask[f].between[t] & occupancy) return false;
    if (kind == Piece::pawn) {
        const Square e = p == Color::white ? play::enpassantSquare<Color::white>(*this)
                                           : play::enpassantSquare<Color::black>(*this);
        // Direction 8 is a straight push, single or double, and needs an empty target. A diagonal
        // pawn step needs a piece there or the en-passant square.
        if (mask[f].direction[t] == 8) {
            if (cpiece[t] != CPiece::none) return false;
        } else if (cpiece[t] == CPiece::none && t != e) {
            return false;
        }
        // A pawn reaching the last rank must name knight through queen; any other move must name
        // no promotion.
        if (rank(t) == 0 || rank(t) == 7) {
            if (q < Piece::knight || q > Piece::queen) return false;
        } else if (q != Piece::none) {
            return false;
        }
    } else if (q != Piece::none) {
        return false;
    }
    if (cpiece[t] != CPiece::none && (toColor(cpiece[t]) == p || toPiece(cpiece[t]) == Piece::king)) return false;
    // A two-file king step is castling. It is refused in check and needs the right, empty squares
    // up to the rook, and unattacked squares on the king's path.
    if (kind == Piece::king && (t == f + 2 || t == f - 2)) {
        const Castling rights = stack[ply].castling;
        const auto attacked = [&](int s) { return isSquareAttacked(Square(s), opponent(p), color[opponent(p)], occupancy); };
        if (inCheck()) return false;
        if (t == f + 2) {
            if (!(rights & kingside[p]) || (mask[f].between[f + 3] & occupancy) || attacked(f + 1) || attacked(f + 2))
                return false;
        } else {
            if (!(rights & queenside[p]) || (mask[f].between[f - 4] & occupancy) || attacked(f - 2) || attacked(f - 1))
                return false;
        }
    }
    return !checkOwnKing(m);
}

// Finds the move that parsed algebraic parts describe: the first fitting move that keeps the own
// king safe, or 0. With other given, a second fit is stored there, and 0 there means no second
// fit.
Move Board::guess(Piece kind, Square to, int fileHint, int rankHint, Piece promotion, bool capture,
                  Move* other) const {
    if (other) *other = 0;
    if (to >= Square::size) return 0;
    const Color p = player;
    const auto fits = [&](int s) {
        return (fileHint < 0 || file(Square(s)) == fileHint) && (rankHint < 0 || rank(Square(s)) == rankHint);
    };
    if (kind == Piece::pawn && !capture) {
        const int up = p == Color::white ? 8 : -8;
        const CPiece pawn = toCPiece(Piece::pawn, p);
        const int from = to - up;
        if (from >= 0 && from < 64 && cpiece[from] == pawn && fits(from))
            return toMove(Square(from), to, promotion);
        const int fourth = p == Color::white ? 3 : 4;
        // A double step: white to e4 (28, rank index 3) comes from e2 (12).
        if (rank(to) == fourth && cpiece[to - 2 * up] == pawn && fits(to - 2 * up))
            return toMove(Square(to - 2 * up), to);
        return 0;
    }
    if (kind < Piece::pawn || kind > Piece::king) return 0;
    Bitboard candidates = piece[kind] & color[p] & coverage(kind, to, ~piece[0], opponent(p));
    Move first = 0;
    while (candidates) {
        const Square s = popSquare(candidates);
        if (!fits(s)) continue;
        const Move m = toMove(s, to, promotion);
        if (checkOwnKing(m)) continue;
        // Without other, the first fit ends the search; with it, a second fit is sought so that
        // ambiguity can be reported.
        if (first == 0) {
            first = m;
            if (!other) return first;
        } else {
            *other = m;
            return first;
        }
    }
    return first;
}

// With legal moves left, the result is whatever isDraw gives. With none, it is a win for the side
// not to move if in check, else stalemate.
Result Board::isGameOver() const {
    if (play::countLegal(*this) > 0) return isDraw();
    if (inCheck()) return player == Color::white ? Result::blackWin : Result::whiteWin;
    return Result::stalemate;
}

}  // namespace kovalt
