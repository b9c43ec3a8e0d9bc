// Static exchange evaluation: the material balance of the capture sequence on one
// square, both sides recapturing with their least valuable man and free to stop.
#include <algorithm>

#include "board/board.hpp"

namespace kovalt {

Piece Board::nextAttacker(Bitboard (&sets)[2], Square t, Color c, Piece (&stage)[2],
                          int& value) const {
    // Where to resume the search for c's next capturer: nothing lighter than the previous
    // one can have appeared since, except behind a queen, which may uncover a bishop.
    // A king is always the last man to take part.
    const Bitboard occupancy = sets[Color::white] | sets[Color::black];
    const Bitboard mine = sets[c];
    Bitboard found = 0;
    Piece kind = Piece::none;
    switch (stage[c]) {
    case Piece::pawn:
        if ((found = piece[Piece::pawn] & mine & mask[t].pawnAttack[opponent(c)])) {
            kind = Piece::pawn;
            break;
        }
        [[fallthrough]];
    case Piece::knight:
        if ((found = piece[Piece::knight] & mine & mask[t].knight)) {
            kind = Piece::knight;
            break;
        }
        [[fallthrough]];
    case Piece::bishop:
    case Piece::queen:
        if ((found = piece[Piece::bishop] & mine & bishopAttack(t, occupancy))) {
            kind = Piece::bishop;
            break;
        }
        [[fallthrough]];
    case Piece::rook:
        if ((found = piece[Piece::rook] & mine & rookAttack(t, occupancy))) {
            kind = Piece::rook;
            break;
        }
        if ((found = piece[Piece::queen] & mine & queenAttack(t, occupancy))) {
            kind = Piece::queen;
            break;
        }
        if ((found = piece[Piece::king] & mine & mask[t].king)) {
            kind = Piece::king;
            break;
        }
        return Piece::none;
    default:  // none or king: no further capturer
        return Piece::none;
    }

    sets[c] ^= found & -found;
    stage[c] = kind;
    if (kind == Piece::pawn && rank(t) == (c == Color::white ? 7 : 0)) {
        // A pawn recapturing on the last rank promotes and counts as a queen from now on.
        constexpr int bonus = seeValue[Piece::queen] - seeValue[Piece::pawn];
        value += c == player ? bonus : -bonus;
        return Piece::queen;
    }
    return kind;
}

int Board::see(Move m) const {
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const Color p = player;
    const Color e = opponent(p);

    int v = seeValue[toPiece(cpiece[to])];
    Piece mover = toPiece(cpiece[from]);
    if (mover == Piece::pawn) {
        if (to == stack[ply].enpassant) v = seeValue[Piece::pawn];
        if (const Piece q = movePromotion(m); q != Piece::none) {
            v += seeValue[q] - seeValue[Piece::pawn];
            mover = q;
        }
    }

    // Even if the mover is lost, the side keeps a gain: no need to look further.
    if (v - seeValue[mover] > 0) return v;

    Bitboard sets[2] = {color[Color::white], color[Color::black]};
    Piece stage[2] = {Piece::pawn, Piece::pawn};
    sets[p] ^= bit(from);
    int value = v - seeValue[mover];

    Piece a = nextAttacker(sets, to, e, stage, value);
    if (a == Piece::none) return v;

    // alpha: what p can be sure of by stopping; beta: what the opponent can hold p to.
    int alpha = value;
    int beta = v;
    for (;;) {
        value += seeValue[a];
        const Piece o = nextAttacker(sets, to, p, stage, value);
        if (o == Piece::none || value <= alpha) return alpha;
        beta = std::min(value, beta);
        value -= seeValue[o];
        a = nextAttacker(sets, to, e, stage, value);
        if (a == Piece::none || beta <= value) return beta;
        alpha = std::max(value, alpha);
    }
}

}  // namespace kovalt
