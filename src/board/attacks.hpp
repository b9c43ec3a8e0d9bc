#pragma once
// Attack queries of the board: coverage, attacked squares, pins, checkers, the own-king
// test and the check count of a move. They run for every node and every candidate move,
// so they are inline bitboard expressions without allocation or make/unmake.
//
// They need both king squares: Board::set refuses positions without exactly one king of
// each colour, so every board that comes out of set or update has them.
#include "board/board.hpp"

namespace kovalt {

inline Bitboard Board::coverage(Piece kind, Square s, Bitboard occupancy, Color c) {
    switch (kind) {
        case Piece::pawn: return mask[s].pawnAttack[c];
        case Piece::knight: return mask[s].knight;
        case Piece::bishop: return bishopAttack(s, occupancy);
        case Piece::rook: return rookAttack(s, occupancy);
        case Piece::queen: return queenAttack(s, occupancy);
        case Piece::king: return mask[s].king;
        default: return 0;
    }
}

inline bool Board::isSquareAttacked(Square s, Color c, Bitboard attackers,
                                    Bitboard occupancy) const {
    const Mask& m = mask[s];
    const Bitboard bishops = (piece[Piece::bishop] | piece[Piece::queen]) & attackers;
    if (bishops && (bishops & bishopAttack(s, occupancy))) return true;
    const Bitboard rooks = (piece[Piece::rook] | piece[Piece::queen]) & attackers;
    if (rooks && (rooks & rookAttack(s, occupancy))) return true;
    if (piece[Piece::knight] & attackers & m.knight) return true;
    if (piece[Piece::pawn] & attackers & m.pawnAttack[opponent(c)]) return true;
    return (piece[Piece::king] & attackers & m.king) != 0;
}

inline Bitboard Board::pins(Color c) const {
    const Square k = xKing[c];
    const Bitboard o = occupancy(), own = color[c], foe = color[opponent(c)];
    const Bitboard* between = mask[k].between;
    Bitboard result = 0;

    const Bitboard bishops = (piece[Piece::bishop] | piece[Piece::queen]) & foe;
    if (bishops) {
        const Bitboard a = bishopAttack(k, o);
        if (a & own) {
            Bitboard pinners = bishops & bishopAttack(k, o ^ (a & own)) & ~a;
            while (pinners) result |= own & between[popSquare(pinners)];
        }
    }
    const Bitboard rooks = (piece[Piece::rook] | piece[Piece::queen]) & foe;
    if (rooks) {
        const Bitboard a = rookAttack(k, o);
        if (a & own) {
            Bitboard pinners = rooks & rookAttack(k, o ^ (a & own)) & ~a;
            while (pinners) result |= own & between[popSquare(pinners)];
        }
    }
    return result;
}

inline void Board::setPinsCheckers(Bitboard& checkers, Bitboard& pins) const {
    const Color p = player;
    const Square k = xKing[p];
    const Bitboard o = occupancy(), own = color[p], enemy = color[opponent(p)];
    const Mask& km = mask[k];
    const Bitboard* between = km.between;
    Bitboard c = 0, pinned = 0;

    // Only sliders on the king's lines of the empty board can check or pin; most of the
    // time there is none, and the attack sets need not be computed at all.
    const Bitboard bishops =
        (piece[Piece::bishop] | piece[Piece::queen]) & enemy & (km.diagonal | km.antidiagonal);
    if (bishops) {
        const Bitboard a = bishopAttack(k, o);
        c |= bishops & a;
        if (a & own) {
            Bitboard pinners = bishops & bishopAttack(k, o ^ (a & own)) & ~a;
            while (pinners) pinned |= own & between[popSquare(pinners)];
        }
    }
    const Bitboard rooks = (piece[Piece::rook] | piece[Piece::queen]) & enemy &
                           (km.file | Bitboard(0xFF) << (k & 56));
    if (rooks) {
        const Bitboard a = rookAttack(k, o);
        c |= rooks & a;
        if (a & own) {
            Bitboard pinners = rooks & rookAttack(k, o ^ (a & own)) & ~a;
            while (pinners) pinned |= own & between[popSquare(pinners)];
        }
    }
    c |= (piece[Piece::knight] & km.knight) | (piece[Piece::pawn] & km.pawnAttack[p]);
    checkers = c & enemy;
    pins = pinned;
}

inline bool Board::checkOwnKing(Move m) const {
    const Square f = moveFrom(m), t = moveTo(m);
    const Color enemy = opponent(player);
    const CPiece mover = cpiece[f];
    Bitboard occupied = (occupancy() ^ bit(f)) | bit(t);
    Bitboard attackers = color[enemy];
    if (cpiece[t] != CPiece::none) {
        attackers &= ~bit(t);
    } else if (toPiece(mover) == Piece::pawn && t == stack[ply].enpassant) {
        const Bitboard victim = bit(toSquare(file(t), rank(f)));
        occupied &= ~victim;
        attackers &= ~victim;
    }
    const Square k = toPiece(mover) == Piece::king ? t : xKing[player];
    return isSquareAttacked(k, enemy, attackers, occupied);
}

inline int Board::giveCheck(Move m) const {
    if (m == 0) return 0;
    const Color p = player;
    const Square f = moveFrom(m), t = moveTo(m), k = xKing[opponent(p)];
    const Piece kind = toPiece(cpiece[f]);
    const Bitboard own = color[p];
    Bitboard occupied = (occupancy() ^ bit(f)) | bit(t);
    const bool enpassant = kind == Piece::pawn && t == stack[ply].enpassant;
    const Square victim = toSquare(file(t), rank(f));
    if (enpassant) occupied &= ~bit(victim);

    // Direct check.
    int checks = 0;
    if (kind == Piece::king) {
        // Castling checks with its rook; a plain king step never checks directly.
        if (t == f + 2) checks = (rookAttack(Square(f + 1), occupied) & bit(k)) != 0;
        if (t == f - 2) checks = (rookAttack(Square(f - 1), occupied) & bit(k)) != 0;
    } else {
        const Piece promotion = movePromotion(m);
        const Piece checker = promotion != Piece::none ? promotion : kind;
        checks = (coverage(checker, t, occupied, p) & bit(k)) != 0;
    }

    // Discovered check: only along the line the emptied square shares with the king.
    const Bitboard mover = bit(f);
    const Bitboard bishops = (piece[Piece::bishop] | piece[Piece::queen]) & own & ~mover;
    const Bitboard rooks = (piece[Piece::rook] | piece[Piece::queen]) & own & ~mover;
    const uint8_t d = mask[f].direction[k];
    if (d == 7 || d == 9) {
        if (bishops & bishopAttack(k, occupied)) return checks + 1;
    } else if (d == 1 || d == 8) {
        if (rooks & rookAttack(k, occupied)) return checks + 1;
    }
    if (enpassant) {
        const uint8_t e = mask[victim].direction[k];
        if ((e == 7 || e == 9) && (bishops & bishopAttack(k, occupied))) return checks + 1;
    }
    return checks;
}

inline bool Board::isEnpassant(Move m) const {
    return moveTo(m) == stack[ply].enpassant && toPiece(cpiece[moveFrom(m)]) == Piece::pawn;
}

inline bool Board::isTactical(Move m) const {
    const Square f = moveFrom(m), t = moveTo(m);
    if (cpiece[t] != CPiece::none) return true;
    if (toPiece(cpiece[f]) != Piece::pawn) return false;
    const int relative = player == Color::white ? t : t ^ 56;
    return relative >= 48 || t == stack[ply].enpassant;
}

}  // namespace kovalt
