// Tactical and quiet halves of the legal move generator, for the staged move picker.
// Legality comes from the pins kept in the current record and from attack tests, as in
// the full generator; nothing is made or taken back.
#include "board/stages.hpp"

namespace kovalt {

namespace {

constexpr Bitboard fileA = 0x0101010101010101ULL;
constexpr Bitboard fileH = fileA << 7;
constexpr Bitboard rankMask(int r) { return Bitboard(0xFF) << (8 * r); }

// What a colour's pawns need to know about the board seen from their side.
template <Color C>
struct PawnSide {
    static constexpr int forward = C == Color::white ? 8 : -8;
    static constexpr Bitboard second = rankMask(C == Color::white ? 1 : 6);
    static constexpr Bitboard fourth = rankMask(C == Color::white ? 3 : 4);
    static constexpr Bitboard seventh = rankMask(C == Color::white ? 6 : 1);
    static constexpr Bitboard last = rankMask(C == Color::white ? 7 : 0);
    // Capture steps towards the a-file and towards the h-file.
    static constexpr int left = C == Color::white ? 7 : -9;
    static constexpr int right = C == Color::white ? 9 : -7;

    static constexpr Bitboard shift(Bitboard b, int n) { return n > 0 ? b << n : b >> -n; }
};

inline void push(Moves& moves, Square from, Square to, Piece promotion = Piece::none) {
    moves.item[moves.end++].move = toMove(from, to, promotion);
}

inline void pushPromotions(Moves& moves, Square from, Square to) {
    push(moves, from, to, Piece::queen);
    push(moves, from, to, Piece::knight);
    push(moves, from, to, Piece::rook);
    push(moves, from, to, Piece::bishop);
}

// Every target of one man, lowest square first.
inline void pushTargets(Moves& moves, Square from, Bitboard targets) {
    while (targets) push(moves, from, popSquare(targets));
}

// Pawn captures in one direction: promotions first, then the other captures.
template <Color C>
void pawnCaptures(Moves& moves, Bitboard targets, int step) {
    using S = PawnSide<C>;
    for (Bitboard b = targets & S::last; b;) {
        const Square to = popSquare(b);
        pushPromotions(moves, Square(to - step), to);
    }
    for (Bitboard b = targets & ~S::last; b;) {
        const Square to = popSquare(b);
        push(moves, Square(to - step), to);
    }
}

template <Color C, bool Tactical>
void generate(const Board& board, Moves& moves) {
    using S = PawnSide<C>;
    constexpr Color E = opponent(C);
    const Square k = board.xKing[C];
    if (k >= Square::size) return;  // no king: the position is not playable
    const Bitboard own = board.color[C];
    // Kings are never taken (only a careless position text could offer one).
    const Bitboard enemy = board.color[E] & ~board.piece[Piece::king];
    const Bitboard empty = board.piece[Piece::none];
    const Bitboard occupancy = ~empty;
    const Bitboard targets = Tactical ? enemy : empty;
    const Board::Stack& record = board.stack[board.ply];
    const Bitboard pins = record.pins;

    // A pawn on its first or last rank (possible only in a position text) never moves.
    const Bitboard pawns = board.piece[Piece::pawn] & own & ~(rankMask(0) | rankMask(7));
    const Bitboard diagonalSliders = (board.piece[Piece::bishop] | board.piece[Piece::queen]);
    const Bitboard straightSliders = (board.piece[Piece::rook] | board.piece[Piece::queen]);
    const Bitboard attackers = board.color[E];

    if constexpr (!Tactical) {
        // Castling: the squares between king and rook empty, the king's path not attacked.
        constexpr Square home = C == Color::white ? Square::e1 : Square::e8;
        if (k == home) {
            if ((record.castling & Board::kingside[C]) &&
                !(Board::mask[k].between[k + 3] & occupancy) &&
                !board.isSquareAttacked(Square(k + 1), E, attackers, occupancy) &&
                !board.isSquareAttacked(Square(k + 2), E, attackers, occupancy))
                push(moves, k, Square(k + 2));
            if ((record.castling & Board::queenside[C]) &&
                !(Board::mask[k].between[k - 4] & occupancy) &&
                !board.isSquareAttacked(Square(k - 2), E, attackers, occupancy) &&
                !board.isSquareAttacked(Square(k - 1), E, attackers, occupancy))
                push(moves, k, Square(k - 2));
        }
    } else {
        // En passant, when the square is plausible (right rank, empty, the enemy pawn
        // that has just moved behind it): legal unless the two pawns leaving their squares
        // open a line to the own king (this also covers a pinned capturer).
        const Square e = record.enpassant;
        constexpr int epRank = C == Color::white ? 5 : 2;
        if (e < Square::size && rank(e) == epRank && board.cpiece[e] == CPiece::none &&
            board.cpiece[e - S::forward] == toCPiece(Piece::pawn, E)) {
            const int victim = e - S::forward;
            const Bitboard enemyMen = board.color[E];
            auto tryCapture = [&](int from) {
                if (board.cpiece[from] != toCPiece(Piece::pawn, C)) return;
                const Bitboard after = (occupancy ^ bit(from) ^ bit(victim)) | bit(e);
                if (Board::bishopAttack(k, after) & diagonalSliders & enemyMen) return;
                if (Board::rookAttack(k, after) & straightSliders & enemyMen) return;
                push(moves, Square(from), e);
            };
            if (file(e) != 0) tryCapture(victim - 1);
            if (file(e) != 7) tryCapture(victim + 1);
        }
    }

    // Pinned pawns move only along their pin line.
    for (Bitboard b = pawns & pins; b;) {
        const Square from = popSquare(b);
        const int d = Board::mask[k].direction[from];
        if (d == 7 || d == 9) {
            if constexpr (Tactical) {
                const Bitboard line =
                    d == 9 ? Board::mask[k].diagonal : Board::mask[k].antidiagonal;
                const Bitboard to = Board::mask[from].pawnAttack[C] & enemy & line;
                if (to) {
                    if (bit(from) & S::seventh)
                        pushPromotions(moves, from, firstSquare(to));
                    else
                        push(moves, from, firstSquare(to));
                }
            }
        } else if (d == 8) {
            const Bitboard step = Board::mask[from].push[C] & empty;
            if (!step) continue;
            const Square to = firstSquare(step);
            // A push onto the seventh rank is tactical, wherever the pawn stands.
            if ((bit(to) & S::seventh) != 0) {
                if constexpr (Tactical) push(moves, from, to);
            } else if constexpr (!Tactical) {
                push(moves, from, to);
                if (bit(from) & S::second) {
                    const Bitboard twice = Board::mask[to].push[C] & empty;
                    if (twice) push(moves, from, firstSquare(twice));
                }
            }
        }
    }

    // The other pawns, all at once.
    {
        const Bitboard free = pawns & ~pins;
        const Bitboard single = S::shift(free, S::forward) & empty;
        if constexpr (Tactical) {
            pawnCaptures<C>(moves, S::shift(free, S::left) & ~fileH & enemy, S::left);
            pawnCaptures<C>(moves, S::shift(free, S::right) & ~fileA & enemy, S::right);
            for (Bitboard b = single & S::last; b;) {
                const Square to = popSquare(b);
                pushPromotions(moves, Square(to - S::forward), to);
            }
            for (Bitboard b = single & S::seventh; b;) {
                const Square to = popSquare(b);
                push(moves, Square(to - S::forward), to);
            }
        } else {
            for (Bitboard b = single & ~S::last & ~S::seventh; b;) {
                const Square to = popSquare(b);
                push(moves, Square(to - S::forward), to);
            }
            for (Bitboard b = S::shift(single, S::forward) & empty & S::fourth; b;) {
                const Square to = popSquare(b);
                push(moves, Square(to - 2 * S::forward), to);
            }
        }
    }

    // Knights: a pinned knight never moves.
    for (Bitboard b = board.piece[Piece::knight] & own & ~pins; b;) {
        const Square from = popSquare(b);
        pushTargets(moves, from, Board::mask[from].knight & targets);
    }

    // Bishops and queens along diagonals: pinned ones along their pin line only.
    for (Bitboard b = diagonalSliders & own & pins; b;) {
        const Square from = popSquare(b);
        const int d = Board::mask[k].direction[from];
        if (d == 7)
            pushTargets(moves, from, Board::antidiagonalAttack(from, occupancy) & targets);
        else if (d == 9)
            pushTargets(moves, from, Board::diagonalAttack(from, occupancy) & targets);
    }
    for (Bitboard b = diagonalSliders & own & ~pins; b;) {
        const Square from = popSquare(b);
        pushTargets(moves, from, Board::bishopAttack(from, occupancy) & targets);
    }

    // Rooks and queens along files and ranks.
    for (Bitboard b = straightSliders & own & pins; b;) {
        const Square from = popSquare(b);
        const int d = Board::mask[k].direction[from];
        if (d == 8)
            pushTargets(moves, from, Board::fileAttack(from, occupancy) & targets);
        else if (d == 1)
            pushTargets(moves, from, Board::rankAttack(from, occupancy) & targets);
    }
    for (Bitboard b = straightSliders & own & ~pins; b;) {
        const Square from = popSquare(b);
        pushTargets(moves, from, Board::rookAttack(from, occupancy) & targets);
    }

    // King steps to squares the enemy does not attack (not in check, so the king itself
    // shields no line that runs through its square).
    for (Bitboard b = Board::mask[k].king & targets; b;) {
        const Square to = popSquare(b);
        if (!board.isSquareAttacked(to, E, attackers, occupancy)) push(moves, k, to);
    }
}

}  // namespace

void generateTactical(const Board& board, Moves& moves) {
    if (board.player == Color::white)
        generate<Color::white, true>(board, moves);
    else
        generate<Color::black, true>(board, moves);
}

void generateQuiet(const Board& board, Moves& moves) {
    if (board.player == Color::white)
        generate<Color::white, false>(board, moves);
    else
        generate<Color::black, false>(board, moves);
}

}  // namespace kovalt
