// The score scale shared by the engine, the runner and the developer tools: centipawns
// for the static evaluation and, above every static score, the mate scores. A mate in
// p plies scores mateScore - p for the side that mates and p - mateScore for the side
// that is mated, so a nearer mate always scores better and every part that reads a
// score (search, table, UCI text, runner) agrees on what it means.
#pragma once

#include <cstdint>
#include <string_view>

namespace kovalt {

// Mate on the board now (negated: the side to move is mated).
inline constexpr int mateScore = 30000;
// Farther than every score, mates included: a window from -infiniteScore to
// infiniteScore cuts nothing, and one beyond it is outside every estimate.
inline constexpr int infiniteScore = 32000;
// The longest mate, in plies, that the scale tells apart from a static score. The
// search never goes this deep, so no mate it finds is taken for a static score.
inline constexpr int maxMatePly = 999;
// |score| at or above: a mate score.
inline constexpr int mateBound = mateScore - maxMatePly;
// The largest static score: the evaluation is clamped to it, so that no position
// reads as a mate however much material it has.
inline constexpr int maxStaticScore = mateBound - 1;
// A window beyond it is about mates, where the static margins of the forward pruning
// prove nothing: no pruning there.
inline constexpr int noPruningBound = maxStaticScore;
// A null move that scores above it claims a mate found after passing, which proves
// nothing about the position itself: such a score is not returned.
inline constexpr int untrustedMateBound = maxStaticScore - 1;

// The score of mating in p plies.
constexpr int mateInPlies(int ply) { return mateScore - ply; }
// The score of being mated in p plies.
constexpr int matedInPlies(int ply) { return ply - mateScore; }
constexpr bool isMateScore(int score) { return score >= mateBound || score <= -mateBound; }

// The longest mates that "mate n" names on this scale, for either side: a longer count
// is held there, so that it stays a mate of the same side.
inline constexpr int longestMateMoves = (maxMatePly + 1) / 2;
inline constexpr int longestMatedMoves = maxMatePly / 2;

// The score of UCI's "mate n": n > 0, the side to move mates with its n-th move
// (2n - 1 plies); n < 0, it is mated after -n moves (-2n plies). n is taken 64 bits
// wide, as engines write it, and held within the longest mates before it is doubled.
constexpr int scoreOfMateMoves(int64_t n) {
    if (n > 0) return mateScore + 1 - 2 * static_cast<int>(n < longestMateMoves ? n : longestMateMoves);
    return -mateScore - 2 * static_cast<int>(n > -longestMatedMoves ? n : -longestMatedMoves);
}
static_assert(scoreOfMateMoves(INT64_MAX) == mateBound && scoreOfMateMoves(INT64_MIN) <= -mateBound);
// The n of UCI's "mate n" for a mate score (isMateScore); 0 when mated now.
constexpr int mateMovesOf(int score) { return score > 0 ? (mateScore + 1 - score) / 2 : -((score + mateScore) / 2); }

// The words UCI puts after a score that is only a bound: the true score is at least
// (lowerbound) or at most (upperbound) the one given.
inline constexpr std::string_view lowerBoundWord = "lowerbound";
inline constexpr std::string_view upperBoundWord = "upperbound";

}  // namespace kovalt
