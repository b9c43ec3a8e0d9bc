// Construction of an evaluator: every weight derived from the weight vector, the
// generated piece-square tables, and the pawn-cache sizing.
//
// The derivation computes in double precision and rounds; the build turns off
// floating-point contraction so that every compiler and machine derives the same integers.
#include <algorithm>
#include <bit>
#include <initializer_list>

#include "search/eval.hpp"
#include "search/weight.hpp"

namespace kovalt {

namespace {

// Rounding half away from zero.
int32_t rnd(double x) {
    if (x > 0) return static_cast<int32_t>(x + 0.5);
    if (x < 0) return static_cast<int32_t>(x - 0.5);
    return 0;
}

// A weight of 1.0 is one pawn's opening material, 1600 in 1/16 centipawn.
constexpr double unitScale = 1600.0;
// A pawn-class scale of 1.0 adds the pawn's piece-square value once more.
constexpr double classScale = 1024.0;

int32_t scaled(int index) { return rnd(weights[index] * unitScale); }

using Half = int32_t Value::*;

// Adds to one half of a piece-square table a bump of height f around the listed squares,
// falling off as 1 / (1 + distance squared); centred on zero unless kept.
template <Half H>
void buildPositional(Value (&table)[64], std::initializer_list<Square> squares, double f, bool keep) {
    double v[64];
    for (int s = 0; s < 64; ++s) {
        double best = 0.0;
        for (const Square t : squares) {
            const int dr = rank(Square(s)) - rank(t), df = file(Square(s)) - file(t);
            best = std::max(best, 1.0 / (1 + dr * dr + df * df));
        }
        v[s] = f * best;
    }
    if (!keep) {
        double sum = 0.0;
        for (const double x : v) sum += x;
        const double mean = sum * (1.0 / 64);
        for (double& x : v) x -= mean;
    }
    for (int s = 0; s < 64; ++s) table[s].*H += rnd(v[s] * unitScale);
}

// The pawn's ranks 1 and 8 hold no pawn; the rest is shifted so that its lowest entry is 0.
template <Half H>
void pawnFixUp(Value (&table)[64]) {
    for (int s = 0; s < 8; ++s) table[s].*H = table[s ^ 56].*H = 0;
    int32_t low = table[8].*H;
    for (int s = 8; s < 56; ++s) low = std::min(low, table[s].*H);
    for (int s = 8; s < 56; ++s) table[s].*H -= low;
}

}  // namespace

// The half of every weight that one phase's part of the vector gives, all but the tables.
template <Half H, int Material, int Groups, int Linear, int V7, int V8, int V0, int Shelter,
          int Storm, int Bonus, int Scale, int Bishop, int Rook, int Tempo>
static void deriveHalf(Eval& e) {
    for (int p = Piece::pawn; p <= Piece::queen; ++p) e.material[p].*H = scaled(Material + p - 1);
    e.bishopPair.*H = scaled(Material + 5);
    e.pieceAdvantage.*H = scaled(Material + 6);
    for (int j = 0; j < 6; ++j) {
        e.pawnPush[j].*H = scaled(Groups + 7 * j);
        for (int p = Piece::pawn; p <= Piece::king; ++p)
            e.pieceWeights[p][j + 1].*H = scaled(Groups + 7 * j + p);
    }
    // V9..V11 follow the piece's material along a line: a cheaper man on a threatened
    // square or without a safe move costs less than a dear one.
    for (int k = 0; k < 3; ++k) {
        const double slope = weights[Linear + 2 * k];
        const int32_t intercept = scaled(Linear + 2 * k + 1);
        for (int p = Piece::pawn; p <= Piece::queen; ++p)
            e.pieceWeights[p][9 + k].*H = static_cast<int32_t>(e.material[p].*H * slope + intercept);
    }
    for (int p = Piece::pawn; p <= Piece::king; ++p) e.pieceWeights[p][7].*H = scaled(V7 + p - 1);
    for (int p = Piece::pawn; p <= Piece::queen; ++p) {
        e.pieceWeights[p][8].*H = scaled(V8 + p - 1);
        e.pieceWeights[p][0].*H = scaled(V0 + p - 1);
    }
    e.shelter.*H = scaled(Shelter);
    e.storm.*H = scaled(Storm);
    for (int c = 1; c < 24; ++c) {
        e.pawnTable[c].bonus.*H = scaled(Bonus + c - 1);
        e.pawnTable[c].scale.*H = rnd(weights[Scale + c - 1] * classScale);
    }
    e.bishopOwnPawns.*H = scaled(Bishop);
    e.bishopEnemyPawns.*H = scaled(Bishop + 1);
    e.bishopOwnPromotion.*H = scaled(Bishop + 2);
    e.bishopEnemyPromotion.*H = scaled(Bishop + 3);
    e.rookOpenFile.*H = scaled(Rook);
    e.rookHalfOpenFile.*H = scaled(Rook + 1);
    e.rookOwnPawnAhead.*H = scaled(Rook + 2);
    e.rookEnemyPawnAhead.*H = scaled(Rook + 3);
    e.tempo.*H = scaled(Tempo);
}

void Eval::deriveWeights() {
    using namespace squares;
    namespace o = weight::opening;
    namespace g = weight::endgame;

    deriveHalf<&Value::opening, o::material, o::groups, o::linear, o::v7, o::v8, o::v0, o::shelter,
               o::storm, o::pawnBonus, o::pawnScale, o::bishopTerms, o::rookTerms, o::tempo>(*this);
    kingToPawns.opening = 0;  // the pawns' centroid matters in the endgame only

    constexpr auto op = &Value::opening;
    const double* f = &weights[o::factors];
    buildPositional<op>(positional[Piece::pawn], {d4, e4}, f[0], true);
    buildPositional<op>(positional[Piece::pawn], {b8, c8, d8, e8, f8, g8}, f[1], true);
    buildPositional<op>(positional[Piece::knight], {c6, d6, e6, f6}, f[2], false);
    buildPositional<op>(positional[Piece::bishop], {c3, f3, c6, f6}, f[3], false);
    buildPositional<op>(positional[Piece::rook], {b7, c7, d7, e7, f7, g7}, f[4], false);
    buildPositional<op>(positional[Piece::rook],
                        {a4, b4, c4, d4, e4, f4, g4, h4, a5, b5, c5, d5, e5, f5, g5, h5}, f[5], false);
    buildPositional<op>(positional[Piece::queen], {d4, e4, d5, e5}, f[6], false);
    buildPositional<op>(positional[Piece::king], {b1, g1}, f[7], false);
    pawnFixUp<op>(positional[Piece::pawn]);

    // Men still on their first squares are worth a little less (the king a little more):
    // this pushes the pieces out and keeps the king home.
    const int d = o::development;
    positional[Piece::pawn][d2].opening += scaled(d);
    positional[Piece::pawn][e2].opening += scaled(d);
    positional[Piece::knight][b1].opening += scaled(d + 1);
    positional[Piece::knight][g1].opening += scaled(d + 1);
    positional[Piece::bishop][c1].opening += scaled(d + 2);
    positional[Piece::bishop][f1].opening += scaled(d + 2);
    positional[Piece::rook][a1].opening += scaled(d + 3);
    positional[Piece::rook][h1].opening += scaled(d + 3);
    positional[Piece::queen][d1].opening += scaled(d + 4);
    positional[Piece::king][e1].opening += scaled(d + 5);

    deriveHalf<&Value::endgame, g::material, g::groups, g::linear, g::v7, g::v8, g::v0, g::shelter,
               g::storm, g::pawnBonus, g::pawnScale, g::bishopTerms, g::rookTerms, g::tempo>(*this);
    kingToPawns.endgame = scaled(g::kingToPawns);

    constexpr auto eg = &Value::endgame;
    const double* h = &weights[g::factors];
    buildPositional<eg>(positional[Piece::pawn], {b8, c8, d8, e8, f8, g8}, h[0], true);
    buildPositional<eg>(positional[Piece::knight], {d4, e4, d5, e5}, h[1], false);
    buildPositional<eg>(positional[Piece::bishop], {c3, f3, c6, f6}, h[2], false);
    buildPositional<eg>(positional[Piece::queen], {d4, e4, d5, e5}, h[3], false);
    buildPositional<eg>(positional[Piece::king], {d4, e4, d5, e5}, h[4], false);
    pawnFixUp<eg>(positional[Piece::pawn]);
}

Eval::Eval(uint64_t tableEntries) {
    deriveWeights();
    // The table's size in bytes, saturating: a count this large is capped anyway.
    const uint64_t bytes = tableEntries > ~uint64_t(0) / 16 ? ~uint64_t(0) : tableEntries * 16;
    resizeCache(bytes);
}

uint64_t Eval::cacheLength(uint64_t bytes) {
    const uint64_t n = std::clamp<uint64_t>(bytes / cacheEntryBytes, 1, maxCacheEntries);
    return std::bit_floor(n);
}

void Eval::resizeCache(uint64_t bytes) {
    const uint64_t n = cacheLength(bytes);
    if (cache.size() != n) {
        cache.assign(n, Entry{});
        cache.shrink_to_fit();
    } else {
        clearCache();
    }
}

void Eval::clearCache() {
    std::fill(cache.begin(), cache.end(), Entry{});
    cacheProbes = cacheHits = 0;
}

}  // namespace kovalt
