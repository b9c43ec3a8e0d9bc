// Construction of an evaluator: every weight derived from the weight vector, the
// generated piece-square tables, and the pawn-cache sizing.
//
// The derivation computes in double precision and rounds; the build turns off
// floating-point contraction so that every compiler and machine derives the same integers.
#include <algorithm>
#include <bit>
#include <initializer_list>

#include "search/eval.hpp"

namespace kovalt {

namespace {

using weight::rnd;
using Half = int32_t Value::*;

// An entry's integer weight: scaled by the entry's unit and rounded.
int32_t scaled(const WeightVector& w, int index) { return rnd(w[index] * weight::scaleOf(index)); }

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
    for (int s = 0; s < 64; ++s) table[s].*H += rnd(v[s] * weight::unitScale);
}

// The pawn's ranks 1 and 8 hold no pawn; the rest is shifted so that its lowest entry is 0.
template <Half H>
void pawnFixUp(Value (&table)[64]) {
    for (int s = 0; s < 8; ++s) table[s].*H = table[s ^ 56].*H = 0;
    int32_t low = table[8].*H;
    for (int s = 8; s < 56; ++s) low = std::min(low, table[s].*H);
    for (int s = 8; s < 56; ++s) table[s].*H -= low;
}

// The half H of every weight but the piece-square tables, from the half h of the vector.
template <Half H>
void deriveHalf(EvalWeights& e, const WeightVector& w, const weight::Half& h) {
    const auto entry = [&w](int index) { return scaled(w, index); };
    for (int p = Piece::pawn; p <= Piece::queen; ++p) e.material[p].*H = entry(h.material + p - 1);
    e.bishopPair.*H = entry(h.bishopPair);
    e.pieceAdvantage.*H = entry(h.pieceAdvantage);
    for (int j = 0; j < weight::Half::groupCount; ++j) e.pawnPush[j].*H = entry(h.pawnPush(j));
    for (int p = Piece::pawn; p <= Piece::king; ++p)
        for (int v = 0; v <= 8; ++v)
            if (const int i = h.feature(v, p); i >= 0) e.pieceWeights[p][v].*H = entry(i);
    // V9..V11 follow the piece's material along a line: a cheaper man on a threatened
    // square or without a safe move costs less than a dear one.
    for (int k = 0; k < 3; ++k) {
        const double slope = w[h.slope(k)];
        const int32_t intercept = entry(h.intercept(k));
        for (int p = Piece::pawn; p <= Piece::queen; ++p)
            e.pieceWeights[p][9 + k].*H = static_cast<int32_t>(e.material[p].*H * slope + intercept);
    }
    e.shelter.*H = entry(h.shelter);
    e.storm.*H = entry(h.storm);
    // The pawns' centroid has no weight where the half has no entry for it.
    e.kingToPawns.*H = h.kingToPawns >= 0 ? entry(h.kingToPawns) : 0;
    for (int c = 1; c <= weight::Half::classCount; ++c) {
        e.pawnTable[c].bonus.*H = entry(h.bonus(c));
        e.pawnTable[c].scale.*H = entry(h.scale(c));
    }
    e.bishopOwnPawns.*H = entry(h.bishopTerm(0));
    e.bishopEnemyPawns.*H = entry(h.bishopTerm(1));
    e.bishopOwnPromotion.*H = entry(h.bishopTerm(2));
    e.bishopEnemyPromotion.*H = entry(h.bishopTerm(3));
    e.rookOpenFile.*H = entry(h.rookTerm(0));
    e.rookHalfOpenFile.*H = entry(h.rookTerm(1));
    e.rookOwnPawnAhead.*H = entry(h.rookTerm(2));
    e.rookEnemyPawnAhead.*H = entry(h.rookTerm(3));
    e.tempo.*H = entry(h.tempo);
}

}  // namespace

EvalWeights::EvalWeights(const WeightVector& w) {
    using namespace squares;
    const weight::Half& o = weight::opening;
    const weight::Half& g = weight::endgame;

    deriveHalf<&Value::opening>(*this, w, o);
    constexpr auto op = &Value::opening;
    const auto f = [&](int i) { return w[o.factor(i)]; };
    buildPositional<op>(positional[Piece::pawn], {d4, e4}, f(0), true);
    buildPositional<op>(positional[Piece::pawn], {b8, c8, d8, e8, f8, g8}, f(1), true);
    buildPositional<op>(positional[Piece::knight], {c6, d6, e6, f6}, f(2), false);
    buildPositional<op>(positional[Piece::bishop], {c3, f3, c6, f6}, f(3), false);
    buildPositional<op>(positional[Piece::rook], {b7, c7, d7, e7, f7, g7}, f(4), false);
    buildPositional<op>(positional[Piece::rook],
                        {a4, b4, c4, d4, e4, f4, g4, h4, a5, b5, c5, d5, e5, f5, g5, h5}, f(5), false);
    buildPositional<op>(positional[Piece::queen], {d4, e4, d5, e5}, f(6), false);
    buildPositional<op>(positional[Piece::king], {b1, g1}, f(7), false);
    pawnFixUp<op>(positional[Piece::pawn]);

    // Men still on their first squares are worth a little less (the king a little more):
    // this pushes the pieces out and keeps the king home.
    const auto d = [&](int i) { return scaled(w, o.developmentEntry(i)); };
    positional[Piece::pawn][d2].opening += d(0);
    positional[Piece::pawn][e2].opening += d(0);
    positional[Piece::knight][b1].opening += d(1);
    positional[Piece::knight][g1].opening += d(1);
    positional[Piece::bishop][c1].opening += d(2);
    positional[Piece::bishop][f1].opening += d(2);
    positional[Piece::rook][a1].opening += d(3);
    positional[Piece::rook][h1].opening += d(3);
    positional[Piece::queen][d1].opening += d(4);
    positional[Piece::king][e1].opening += d(5);

    deriveHalf<&Value::endgame>(*this, w, g);
    constexpr auto eg = &Value::endgame;
    const auto h = [&](int i) { return w[g.factor(i)]; };
    buildPositional<eg>(positional[Piece::pawn], {b8, c8, d8, e8, f8, g8}, h(0), true);
    buildPositional<eg>(positional[Piece::knight], {d4, e4, d5, e5}, h(1), false);
    buildPositional<eg>(positional[Piece::bishop], {c3, f3, c6, f6}, h(2), false);
    buildPositional<eg>(positional[Piece::queen], {d4, e4, d5, e5}, h(3), false);
    buildPositional<eg>(positional[Piece::king], {d4, e4, d5, e5}, h(4), false);
    pawnFixUp<eg>(positional[Piece::pawn]);
}

Eval::Eval(uint64_t tableEntries, const WeightVector& vector) : EvalWeights(vector) {
    setCacheSize(cacheLengthForEntries(tableEntries));
}

void Eval::renew(uint64_t tableEntries) {
    setCacheSize(cacheLengthForEntries(tableEntries));
    clearCache();
    ply = 0;
}

uint64_t Eval::cacheLength(uint64_t bytes) {
    const uint64_t n = std::clamp<uint64_t>(bytes / cacheEntryBytes, 1, maxCacheEntries);
    return std::bit_floor(n);
}

uint64_t Eval::cacheLengthForEntries(uint64_t tableEntries) {
    // The table's size in bytes, saturating: a count this large is capped anyway.
    return cacheLength(tableEntries > ~uint64_t(0) / 16 ? ~uint64_t(0) : tableEntries * 16);
}

void Eval::resizeCache(uint64_t bytes) {
    setCacheSize(cacheLength(bytes));
    clearCache();
}

void Eval::setCacheSize(uint64_t n) {
    if (cache.size() != n) cache.resize(n);
}

void Eval::clearCache() {
    cache.zero();
    cacheProbes = cacheHits = 0;
}

}  // namespace kovalt
