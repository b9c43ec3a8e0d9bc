#pragma once
// Helpers shared by the evaluation tests: evaluators and boards on the heap, record
// comparison, random games that favour the rare move kinds, and the lazy-path arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board_helpers.hpp"
#include "search/eval.hpp"
#include "util/score.hpp"

namespace kovalt {
// Values print as (opening, endgame) in test messages.
inline std::ostream& operator<<(std::ostream& out, Value v) {
    return out << '(' << v.opening << ", " << v.endgame << ')';
}
}  // namespace kovalt

namespace kovalt::testing {

// 65538 entries is a one-megabyte table: a 2048-entry pawn cache.
inline std::unique_ptr<Eval> evaluator() { return std::make_unique<Eval>(65538); }


// Every field of two records, with a readable message on the first difference.
inline ::testing::AssertionResult sameRecord(const Eval::Stack& a, const Eval::Stack& b) {
    for (int c = 0; c < 2; ++c) {
        if (a.kingZone[c] != b.kingZone[c]) return ::testing::AssertionFailure() << "kingZone " << c;
        if (!(a.score[c] == b.score[c]))
            return ::testing::AssertionFailure() << "score " << c << ": " << a.score[c] << " vs " << b.score[c];
        if (a.pieces[c] != b.pieces[c]) return ::testing::AssertionFailure() << "pieces " << c;
        if (a.signature[c] != b.signature[c])
            return ::testing::AssertionFailure() << "signature " << c << ": " << std::hex << a.signature[c] << " vs " << b.signature[c];
    }
    if (a.rankSum != b.rankSum) return ::testing::AssertionFailure() << "rankSum";
    if (a.fileSum != b.fileSum) return ::testing::AssertionFailure() << "fileSum";
    if (a.pawnCount != b.pawnCount) return ::testing::AssertionFailure() << "pawnCount";
    if (a.stage != b.stage) return ::testing::AssertionFailure() << "stage";
    return ::testing::AssertionSuccess();
}

// A small fixed-seed generator (the standard distributions differ between libraries).
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// The kinds of moves a game walks through.
enum MoveKind { quiet, capture, castling, enpassant, promotion, kinds };

inline MoveKind kindOf(const Board& b, Move m) {
    const Square from = moveFrom(m), to = moveTo(m);
    const Piece p = toPiece(b[from]);
    if (movePromotion(m) != Piece::none) return promotion;
    if (p == Piece::king && (to == from + 2 || to + 2 == from)) return castling;
    if (b.isEnpassant(m)) return enpassant;
    if (b[to] != CPiece::none) return capture;
    return quiet;
}

// A random legal move, the rare kinds taken half of the time when there are any; 0 when
// the game is over.
inline Move randomMove(const Board& b, Random& random) {
    const std::vector<Move> moves = legalMoves(b);
    if (moves.empty()) return 0;
    std::vector<Move> rare;
    for (const Move m : moves)
        if (kindOf(b, m) >= castling) rare.push_back(m);
    if (!rare.empty() && random.below(2) == 0) return rare[random.below(int(rare.size()))];
    return moves[random.below(int(moves.size()))];
}

// The score the evaluation returns when it takes the lazy path, before the material and
// fifty-move rules: the record's estimate blended and rounded (r in 1/16 cp * 64).
inline int64_t lazyRounded(const Eval& e, const Board& b) {
    const Eval::Stack& r = e.current();
    const Color c = b.player, o = opponent(c);
    const Value x = r.score[c] - r.score[o] + e.tempo;
    const int64_t v = int64_t(x.opening) * r.stage + int64_t(x.endgame) * (64 - r.stage);
    return v > 0 ? v + 512 : v < 0 ? v - 512 : 0;
}

// Sets the tempo so that the side to move's incremental estimate is exactly x.
inline void setEstimate(Eval& e, const Board& b, Value x) {
    const Eval::Stack& r = e.current();
    e.tempo = x - (r.score[b.player] - r.score[opponent(b.player)]);
}

// A window the lazy estimate always lies far outside of.
constexpr int farAlpha = infiniteScore, farBeta = infiniteScore;

}  // namespace kovalt::testing
