// The per-ply record: material, piece squares, bishop pair and piece advantage of each
// side, the men counts and material signatures, the pawn sums and the game stage, set
// from a position once per search root and then kept up to date move by move.
#include <bit>
#include <stdexcept>

#include "search/eval.hpp"

namespace kovalt {

namespace {

constexpr int mirrorOf(Color c) { return c == Color::white ? 0 : 56; }
constexpr int32_t signatureBit(int p) { return int32_t(1) << (4 * p); }

}  // namespace

void Eval::set(const Board& board) {
    ply = 0;
    Stack& r = stack[0];
    r = Stack{};
    for (const Color side : {Color::white, Color::black}) {
        const int m = mirrorOf(side);
        r.pieces[side] = std::popcount(board.color[side] & ~board.piece[Piece::pawn]);
        r.signature[side] = 0;
        for (int p = Piece::pawn; p <= Piece::king; ++p) {
            Bitboard men = board.piece[p] & board.color[side];
            const int n = std::popcount(men);
            r.stage += n * stageValue[p];
            r.score[side] += material[p] * n;
            if (p == Piece::king) {
                r.kingZone[side] = Board::mask[board.xKing[side]].king;
            } else {
                r.signature[side] += n << (4 * p);
                if (p == Piece::bishop && n >= 2) r.score[side] += bishopPair;
            }
            while (men) {
                const Square s = popSquare(men);
                r.score[side] += positional[p][s ^ m];
                if (p == Piece::pawn) {
                    r.rankSum += rank(s);
                    r.fileSum += file(s);
                    r.pawnCount += 1;
                }
            }
        }
    }
    if (r.pieces[Color::black] < r.pieces[Color::white]) r.score[Color::white] += pieceAdvantage;
    if (r.pieces[Color::white] < r.pieces[Color::black]) r.score[Color::black] += pieceAdvantage;
}

// After the gainer's count went up relative to the loser's: the advantage is held by the
// side with more pieces, once, and by nobody on equal counts.
static void gainPiece(Eval::Stack& r, Value advantage, Color gainer) {
    const Color loser = opponent(gainer);
    if (r.pieces[gainer] == r.pieces[loser] + 1) r.score[gainer] += advantage;
    else if (r.pieces[gainer] == r.pieces[loser]) r.score[loser] -= advantage;
}

void Eval::update(const Board& board, Move move) {
    // The search never goes this deep; a caller that does gets an error, not a write
    // past the records.
    if (ply >= maxPly - 1) [[unlikely]]
        throw std::length_error("eval: no record left for another move");

    const Square from = moveFrom(move), to = moveTo(move);
    const Piece promotion = movePromotion(move);
    const Color enemy = board.player, mover = opponent(enemy);
    const int m = mirrorOf(mover), e = mirrorOf(enemy);
    const Piece k = promotion != Piece::none ? Piece::pawn : toPiece(board[to]);

    stack[ply + 1] = stack[ply];
    ++ply;
    Stack& r = stack[ply];

    // The man itself.
    r.score[mover] += positional[k][to ^ m] - positional[k][from ^ m];
    if (k == Piece::pawn) {
        r.rankSum += rank(to) - rank(from);
        r.fileSum += file(to) - file(from);
    }

    // An ordinary capture (en passant is handled with the pawn moves).
    if (const Piece v = board.stack[board.ply].victim; v != Piece::none) {
        r.score[enemy] -= material[v] + positional[v][to ^ e];
        if (v == Piece::pawn) {
            r.rankSum -= rank(to);
            r.fileSum -= file(to);
            r.pawnCount -= 1;
        } else {
            r.pieces[enemy] -= 1;
        }
        r.stage -= stageValue[v];
        r.signature[enemy] -= signatureBit(v);
        if (v != Piece::pawn) gainPiece(r, pieceAdvantage, mover);
        if (v == Piece::bishop && board.count(Piece::bishop, enemy) == 1) r.score[enemy] -= bishopPair;
    }

    if (k == Piece::king) {
        r.kingZone[mover] = Board::mask[to].king;
        // Castling also moves the rook.
        const Value* rook = positional[Piece::rook];
        if (to == from + 2) r.score[mover] += rook[(from + 1) ^ m] - rook[(from + 3) ^ m];
        else if (to == from - 2) r.score[mover] += rook[(from - 1) ^ m] - rook[(from - 4) ^ m];
    } else if (k == Piece::pawn) {
        if (promotion != Piece::none) {
            r.score[mover] -= material[Piece::pawn] + positional[Piece::pawn][to ^ m];
            r.rankSum -= rank(to);
            r.fileSum -= file(to);
            r.pawnCount -= 1;
            r.signature[mover] -= signatureBit(Piece::pawn);
            r.score[mover] += material[promotion] + positional[promotion][to ^ m];
            r.pieces[mover] += 1;
            r.stage += stageValue[promotion];
            r.signature[mover] += signatureBit(promotion);
            gainPiece(r, pieceAdvantage, mover);
            if (promotion == Piece::bishop && board.count(Piece::bishop, mover) == 2)
                r.score[mover] += bishopPair;
        } else if (to == board.stack[board.ply - 1].enpassant && file(to) != file(from)) {
            const Square taken = toSquare(file(to), rank(from));
            r.score[enemy] -= material[Piece::pawn] + positional[Piece::pawn][taken ^ e];
            r.rankSum -= rank(from);
            r.fileSum -= file(to);
            r.pawnCount -= 1;
            r.signature[enemy] -= signatureBit(Piece::pawn);
        }
    }
}

}  // namespace kovalt
