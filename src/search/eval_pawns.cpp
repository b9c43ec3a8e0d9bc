// The pawn structure: each pawn's class (passage, structure, doubled) with its bonus and
// its share of the pawn's piece-square value, the king's shelter and the storm against
// the enemy king, and the king's closeness to the pawns' centroid. It depends only on
// the pawns and the kings, so a per-task cache keyed by the pawn key holds it.
#include <bit>

#include "search/eval.hpp"

namespace kovalt {

namespace {

// The pawn class offsets.
constexpr int opposed = 0, halfOpen = 4, passed = 8;
constexpr int plain = 0, isolated = 1, backward = 2, protectedPawn = 3;
constexpr int doubled = 12;
constexpr int scaleUnit = 1024;  // a class scale of 1024 counts the piece-square value once more

double closeness(Square a, Square b) {
    const int dr = rank(a) - rank(b), df = file(a) - file(b);
    return 1.0 / (1 + dr * dr + df * df);
}

// Each half of w times x, truncated toward zero.
Value times(Value w, double x) {
    return {static_cast<int32_t>(w.opening * x), static_cast<int32_t>(w.endgame * x)};
}

}  // namespace

int Eval::pawnClass(const Board& board, Color c, Square t) {
    const Board::Mask& mt = Board::mask[t];
    const Color o = opponent(c);
    const Bitboard P = board.piece[Piece::pawn] & board.color[c];
    const Bitboard E = board.piece[Piece::pawn] & board.color[o];

    const int passage = (E & mt.openFile[c]) ? opposed : (E & mt.passedPawn[c]) ? halfOpen : passed;
    const int structure = !(P & mt.isolatedPawn) ? isolated
                          : !(P & mt.support[c])  ? backward
                          : (P & mt.pawnAttack[o]) ? protectedPawn
                                                   : plain;
    // The rear pawn of a file carries the doubled flag, for either colour: another own
    // pawn stands ahead of it on its file.
    const Bitboard ahead = c == Color::white ? ~((bit(t) << 1) - 1) : (bit(t) - 1);
    const int twin = (P & mt.file & ahead) ? doubled : 0;
    return passage + structure + twin;
}

Value Eval::pawnStructure(const Board& board, Color c) const {
    const Color o = opponent(c);
    const Bitboard P = board.piece[Piece::pawn] & board.color[c];
    const int m = c == Color::white ? 0 : 56;
    Value result;

    if (P) {
        const Square k = board.xKing[c], ko = board.xKing[o];
        const Bitboard zone = Board::mask[k].openFile[c] | Board::mask[k].passedPawn[c];
        const Bitboard enemyZone = Board::mask[ko].openFile[o] | Board::mask[ko].passedPawn[o];
        double shelterSum = 0.0, stormSum = 0.0;
        // Pawns in the side's own order (black's board read upside down), so that the
        // floating-point sums of a position and of its mirror image are the same.
        for (Bitboard b = c == Color::white ? P : byteswap(P); b;) {
            const Square t = Square(popSquare(b) ^ m);
            const PawnWeight& w = pawnTable[pawnClass(board, c, t)];
            const Value psq = positional[Piece::pawn][t ^ m];
            result += w.bonus;
            result += Value{psq.opening * w.scale.opening / scaleUnit, psq.endgame * w.scale.endgame / scaleUnit};
            if (zone & bit(t)) shelterSum += closeness(t, k);
            if (enemyZone & bit(t)) stormSum += closeness(t, ko);
        }
        result += times(shelter, shelterSum);
        result += times(storm, stormSum);
    }

    const Stack& r = stack[ply];
    if (r.pawnCount > 0) {
        // The centroid's rank is rounded towards the side's own first rank, so that a
        // position and its mirror image see the same square.
        const int f = r.fileSum / r.pawnCount;
        const int rk = c == Color::white ? r.rankSum / r.pawnCount
                                         : 7 - (7 * r.pawnCount - r.rankSum) / r.pawnCount;
        result += times(kingToPawns, closeness(toSquare(f, rk), board.xKing[c]));
    }
    return result;
}

Value Eval::probePawns(const Board& board) {
    const PawnKey key = board.pawnKey();
    Entry& slot = cache[key & (cache.size() - 1)];
    const auto check = static_cast<uint32_t>(key >> 32);
    ++cacheProbes;
    if (slot.key != check) {
        slot.key = check;
        slot.value = pawnStructure(board, Color::white) - pawnStructure(board, Color::black);
    } else {
        ++cacheHits;
    }
    return board.player == Color::white ? slot.value : -slot.value;
}

}  // namespace kovalt
