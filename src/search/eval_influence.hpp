#pragma once
// Attack maps and piece influence, specialised per piece kind at compile time. Included
// only by the evaluation (eval.cpp) and by the tests that look at the maps.
#include <bit>

#include "search/eval.hpp"

namespace kovalt {

namespace influence {

// The pin line from a king towards one of its men: 1 rank, 7 anti-diagonal, 8 file,
// 9 diagonal.
constexpr int rankLine = 1, antidiagonalLine = 7, fileLine = 8, diagonalLine = 9;

constexpr Bitboard centre = bit(Square::d4) | bit(Square::e4) | bit(Square::d5) | bit(Square::e5);

// What a man of kind P and colour c on s attacks; a pinned man keeps only the squares
// along its pin line.
template <Piece P>
inline Bitboard coverage(const Board& board, Color c, Square s, Bitboard occupancy, Bitboard pinned) {
    const Board::Mask& m = Board::mask[s];
    if constexpr (P == Piece::king) {
        return m.king;
    } else {
        if (!(pinned & bit(s))) [[likely]]
            return Board::coverage(P, s, occupancy, c);
        const int line = Board::mask[board.xKing[c]].direction[s];
        if constexpr (P == Piece::pawn) {
            // The capture along the pin line, read from the masks so that no edge file or
            // rank can shift it off the board.
            if (line == diagonalLine) return m.pawnAttack[c] & m.diagonal;
            if (line == antidiagonalLine) return m.pawnAttack[c] & m.antidiagonal;
            return 0;
        } else if constexpr (P == Piece::knight) {
            return 0;
        } else {
            if constexpr (P == Piece::bishop || P == Piece::queen) {
                if (line == diagonalLine) return Board::diagonalAttack(s, occupancy);
                if (line == antidiagonalLine) return Board::antidiagonalAttack(s, occupancy);
            }
            if constexpr (P == Piece::rook || P == Piece::queen) {
                if (line == fileLine) return Board::fileAttack(s, occupancy);
                if (line == rankLine) return Board::rankAttack(s, occupancy);
            }
            return 0;
        }
    }
}

// The own pawns that can step forward as far as pins go: unpinned ones and those pinned
// along their file.
inline Bitboard pushingPawns(const Board& board, Color c, Bitboard pawns, Bitboard pinned) {
    Bitboard result = pawns & ~pinned;
    for (Bitboard b = pawns & pinned; b;) {
        const Square s = popSquare(b);
        if (Board::mask[board.xKing[c]].direction[s] == fileLine) result |= bit(s);
    }
    return result;
}

}  // namespace influence

template <Piece P>
void Eval::setCoverage(const Board& board, Color c) {
    const Bitboard occupancy = board.occupancy();
    const CPiece cp = toCPiece(P, c);
    for (Bitboard men = board.piece[P] & board.color[c]; men;) {
        const Square s = popSquare(men);
        const Bitboard a = influence::coverage<P>(board, c, s, occupancy, pinned);
        attack[s] = a;
        attacksBy[cp] |= a;
        attackedBy[c] |= a;
    }
}

// V1..V8 of one man: what its attack set a reaches, split by who stands there and
// whether the enemy attacks it.
inline Value Eval::reach(const Value* w, Bitboard a, Bitboard own, Bitboard enemy, Bitboard empty,
                         Bitboard enemyAtt, Bitboard enemyZone) {
    const Bitboard safe = ~enemyAtt;
    return w[1] * std::popcount(a & empty & safe) + w[2] * std::popcount(a & empty & enemyAtt) +
           w[3] * std::popcount(a & enemy & safe) + w[4] * std::popcount(a & enemy & enemyAtt) +
           w[5] * std::popcount(a & own & safe) + w[6] * std::popcount(a & own & enemyAtt) +
           w[7] * std::popcount(a & influence::centre) + w[8] * std::popcount(a & enemyZone);
}

template <Piece P>
Value Eval::influence(const Board& board, Color c) const {
    const Color o = opponent(c);
    const Bitboard men = board.piece[P] & board.color[c];
    if (!men) return {};

    const Bitboard own = board.color[c], enemy = board.color[o], empty = board.piece[Piece::none];
    const Bitboard enemyAtt = attackedBy[o], ownAtt = attackedBy[c];
    const Bitboard enemyZone = stack[ply].kingZone[o];
    const Value* w = pieceWeights[P];
    Value value = w[0] * std::popcount(men & stack[ply].kingZone[c]);

    if constexpr (P == Piece::pawn) {
        // Pushes: where the pawns could step, split like the attacked squares.
        const Bitboard pushers = influence::pushingPawns(board, c, men, pinned);
        const Bitboard to = c == Color::white ? pushers << 8 : pushers >> 8;
        const Bitboard safe = ~enemyAtt;
        value += pawnPush[0] * std::popcount(to & empty & safe) +
                 pawnPush[1] * std::popcount(to & empty & enemyAtt) +
                 pawnPush[2] * std::popcount(to & enemy & safe) +
                 pawnPush[3] * std::popcount(to & enemy & enemyAtt) +
                 pawnPush[4] * std::popcount(to & own & safe) +
                 pawnPush[5] * std::popcount(to & own & enemyAtt);
    }

    // Threatened squares: attacked and not defended, or attacked by a cheaper enemy man.
    const Bitboard lesser = lesserAttacks[toCPiece(P, o)];
    const Bitboard threatened = (enemyAtt & ~ownAtt) | lesser;
    // Good squares to go to: a worthwhile capture, an unattacked square, or one both
    // sides attack and no cheaper enemy man does.
    const Bitboard good = (enemy & targets[P]) | ~enemyAtt | (ownAtt & enemyAtt & ~lesser);

    for (Bitboard b = men; b;) {
        const Square s = popSquare(b);
        const Bitboard a = attack[s];
        value += reach(w, a, own, enemy, empty, enemyAtt, enemyZone);
        bool mobile;
        if constexpr (P == Piece::pawn) {
            const Bitboard push = Board::mask[s].push[c];
            mobile = (a & enemy) || ((push & empty) && (!(push & enemyAtt) || (push & ownAtt)));
        } else {
            mobile = (a & ~own & good) != 0;
        }
        if (threatened & bit(s)) {
            value += w[9];
            if (!mobile) value += w[10];
        } else if (!mobile) {
            value += w[11];
        }
    }
    return value;
}

}  // namespace kovalt
