// The derived weights and tables of the evaluator, the weight vector's layout and the
// pawn-cache sizing.
#include <gtest/gtest.h>

#include "eval_helpers.hpp"
#include "search/weight.hpp"

namespace kovalt {
namespace {

using testing::evaluator;

// Pins the evaluator's derived numbers to expected opening and endgame pairs: single weights,
// material, pawn pushes, pawn-class bonuses and scales, chosen piece-square entries and piece
// features. Other tests check rules rather than numbers: features V9 to V11 are a linear function
// of material, the generated tables have zero rows and a zero minimum, and building EvalWeights
// from a changed weight vector moves only the field tied to that entry. The weight vector's
// fixed-entry marks, the start position's record, and the pawn cache's sizing, capping and
// clearing are checked too. Half picks the opening or endgame row of the slope and intercept
// tables below.
enum Half { op, eg };

// One named expectation for a single Value member of Eval, reached through a pointer to member so
// one loop can check them all.
struct Quoted {
    const char* what;
    const Value Eval::*field;  // a single Value weight, or null for the table cases
    Value expected;
};

// Each expected pair is opening half first, endgame half second, as Value compares both halves at
// once.
TEST(EvalWeights, QuotedSingleWeights) {
    auto e = evaluator();
    const Quoted cases[] = {
        {"bishopPair", &Eval::bishopPair, {614, 1177}},
        {"pieceAdvantage", &Eval::pieceAdvantage, {-1078, 409}},
        {"tempo", &Eval::tempo, {273, 90}},
        {"shelter", &Eval::shelter, {779, -70}},
        {"storm", &Eval::storm, {833, 899}},
        {"kingToPawns", &Eval::kingToPawns, {0, 413}},
        {"rookOpenFile", &Eval::rookOpenFile, {265, -80}},
        {"rookHalfOpenFile", &Eval::rookHalfOpenFile, {193, -18}},
        {"rookOwnPawnAhead", &Eval::rookOwnPawnAhead, {-144, -215}},
        {"rookEnemyPawnAhead", &Eval::rookEnemyPawnAhead, {-56, -639}},
        {"bishopOwnPawns", &Eval::bishopOwnPawns, {-108, -290}},
        {"bishopEnemyPawns", &Eval::bishopEnemyPawns, {-104, -55}},
        {"bishopOwnPromotion", &Eval::bishopOwnPromotion, {84, 41}},
        {"bishopEnemyPromotion", &Eval::bishopEnemyPromotion, {97, 219}},
    };
    // The pointer to member is applied to the evaluator object, so each case reads the live field,
    // not a copy made when the table was built.
    for (const Quoted& q : cases) EXPECT_EQ((*e).*q.field, q.expected) << q.what;
}

TEST(EvalWeights, QuotedTables) {
    auto e = evaluator();
    using namespace squares;
    struct Entry {
        const char* what;
        Value actual;
        Value expected;
    };
    // Where one half is filled from the actual value, the comparison checks only the other half.
    const Entry cases[] = {
        {"material pawn", e->material[Piece::pawn], {1600, 2374}},
        {"material knight", e->material[Piece::knight], {6533, 6394}},
        {"material bishop", e->material[Piece::bishop], {6560, 6538}},
        {"material rook", e->material[Piece::rook], {8656, 12253}},
        {"material queen", e->material[Piece::queen], {19981, 21269}},
        {"pawnPush 0", e->pawnPush[0], {3, 387}},
        {"pawnPush 1", e->pawnPush[1], {59, 279}},
        {"pawnPush 2", e->pawnPush[2], {-110, -173}},
        {"pawnPush 3", e->pawnPush[3], {-66, 61}},
        {"pawnPush 4", e->pawnPush[4], {-14, 395}},
        {"pawnPush 5", e->pawnPush[5], {-154, 625}},
        {"pawn class 8 bonus", e->pawnTable[8].bonus, {-308, 1060}},
        {"pawn class 8 scale", e->pawnTable[8].scale, {-56, 364}},
        {"pawn class 9 bonus", e->pawnTable[9].bonus, {-1078, 481}},
        {"pawn class 9 scale", e->pawnTable[9].scale, {1431, 492}},
        {"pawn class 10 bonus", e->pawnTable[10].bonus, {-707, 492}},
        {"pawn class 10 scale", e->pawnTable[10].scale, {1231, 1995}},
        {"pawn class 11 bonus", e->pawnTable[11].bonus, {-165, 251}},
        {"pawn class 11 scale", e->pawnTable[11].scale, {1172, 848}},
        {"pawn class 0", e->pawnTable[0].bonus + e->pawnTable[0].scale, {0, 0}},
        // Piece squares, opening half (endgame halves follow their own calls).
        {"knight c6", e->positional[Piece::knight][c6], {1239, e->positional[Piece::knight][c6].endgame}},
        {"knight d6", e->positional[Piece::knight][d6], {1239, e->positional[Piece::knight][d6].endgame}},
        {"knight e6", e->positional[Piece::knight][e6], {1239, e->positional[Piece::knight][e6].endgame}},
        {"knight f6", e->positional[Piece::knight][f6], {1239, e->positional[Piece::knight][f6].endgame}},
        {"knight b1", e->positional[Piece::knight][b1], {-559, e->positional[Piece::knight][b1].endgame}},
        {"knight g1", e->positional[Piece::knight][g1], {-559, e->positional[Piece::knight][g1].endgame}},
        {"pawn d4", e->positional[Piece::pawn][d4], {234, e->positional[Piece::pawn][d4].endgame}},
        {"pawn e4", e->positional[Piece::pawn][e4], {234, e->positional[Piece::pawn][e4].endgame}},
        {"pawn d2", e->positional[Piece::pawn][d2], {-266, e->positional[Piece::pawn][d2].endgame}},
        {"pawn e2", e->positional[Piece::pawn][e2], {-266, e->positional[Piece::pawn][e2].endgame}},
        {"king b1", e->positional[Piece::king][b1], {494, e->positional[Piece::king][b1].endgame}},
        {"king g1", e->positional[Piece::king][g1], {494, e->positional[Piece::king][g1].endgame}},
        {"king e1", e->positional[Piece::king][e1], {141, e->positional[Piece::king][e1].endgame}},
        {"endgame pawn a7", e->positional[Piece::pawn][a7], {e->positional[Piece::pawn][a7].opening, 1543}},
        {"endgame pawn h7", e->positional[Piece::pawn][h7], {e->positional[Piece::pawn][h7].opening, 1543}},
    };
    for (const Entry& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    // The endgame half of the seventh rank is 2381 on b7 to g7, while the rook's-file squares a7
    // and h7 get 1543 (checked above).
    for (int s = b7; s <= g7; ++s) EXPECT_EQ(e->positional[Piece::pawn][s].endgame, 2381) << squareName(Square(s));
}

TEST(EvalWeights, QuotedPieceFeatures) {
    auto e = evaluator();
    // Index f is the feature number, V0 to V11, in the order pieceWeights stores them.
    const Value knight[12] = {{-87, 217}, {140, 90},  {145, 96}, {515, 696},   {24, 608},    {115, 118},
                              {142, 131}, {33, 76},   {649, -14}, {8, 374},     {-585, -2158}, {-65, -413}};
    for (int f = 0; f < 12; ++f)
        EXPECT_EQ(e->pieceWeights[Piece::knight][f], knight[f]) << "knight V" << f;
    // The king's V0 and V8 to V11 are zero.
    const Value king[12] = {{0, 0},   {-17, 166}, {61, 275}, {1331, 822}, {60, 1155}, {35, 137},
                            {598, 399}, {143, -145}, {0, 0},  {0, 0},      {0, 0},      {0, 0}};
    for (int f = 0; f < 12; ++f)
        EXPECT_EQ(e->pieceWeights[Piece::king][f], king[f]) << "king V" << f;
    // The linear rule below gives this value: 19981 * -0.1554 + 430 = -2675.05, truncated to
    // -2675.
    EXPECT_EQ(e->pieceWeights[Piece::queen][10].opening, -2675);
    // The empty piece slot carries no feature weights, so indexing it with Piece::none adds
    // nothing.
    for (int f = 0; f < 12; ++f) EXPECT_EQ(e->pieceWeights[Piece::none][f], Value{});
}

// V9..V11 of every piece follow the linear rule from the derived material.
TEST(EvalWeights, LinearFeaturesFollowMaterial) {
    auto e = evaluator();
    // Rows are the opening and endgame halves; columns are V9, V10 and V11.
    const double slope[2][3] = {{-0.0406, -0.1554, 0.0117}, {-0.0149, -0.3605, -0.0516}};
    const int intercept[2][3] = {{274, 430, -142}, {470, 147, -84}};
    for (int p = Piece::pawn; p <= Piece::queen; ++p)
        for (int k = 0; k < 3; ++k) {
            const Value w = e->pieceWeights[p][9 + k];
            // int() truncates toward zero. For the knight: 6533 * -0.0406 + 274 = 8.76 gives V9
            // opening 8, and 6533 * -0.1554 + 430 = -585.2 gives V10 opening -585, both matching
            // the quoted knight table.
            EXPECT_EQ(w.opening, int(e->material[p].opening * slope[op][k] + intercept[op][k])) << p << " V" << 9 + k;
            EXPECT_EQ(w.endgame, int(e->material[p].endgame * slope[eg][k] + intercept[eg][k])) << p << " V" << 9 + k;
        }
}

TEST(EvalWeights, GeneratedTableShape) {
    auto e = evaluator();
    for (int s = 0; s < 64; ++s) {
        // Rooks get no endgame piece-square term on any square.
        EXPECT_EQ(e->positional[Piece::rook][s].endgame, 0) << squareName(Square(s));
        EXPECT_EQ(e->positional[Piece::none][s], Value{});
    }
    for (int s = 0; s < 8; ++s) {
        // s ^ 56 flips the rank, so this covers the first and eighth ranks, where the pawn table
        // is all zero.
        EXPECT_EQ(e->positional[Piece::pawn][s], Value{}) << squareName(Square(s));
        EXPECT_EQ(e->positional[Piece::pawn][s ^ 56], Value{}) << squareName(Square(s ^ 56));
    }
    // The pawn fix-up leaves the lowest entry of ranks 2 to 7 at zero in each half
    // (the opening's development adjustment comes afterwards and may go below).
    int lowEndgame = 1 << 30;
    for (int s = 8; s < 56; ++s) lowEndgame = std::min(lowEndgame, e->positional[Piece::pawn][s].endgame);
    // A nonzero minimum would shift every pawn's endgame score by the same amount.
    EXPECT_EQ(lowEndgame, 0);
    EXPECT_EQ(e->material[Piece::none], Value{});
    EXPECT_EQ(e->material[Piece::king], Value{});
}

TEST(EvalWeights, VectorMarksItsFixedEntries) {
    int fixed = 0;
    for (int i = 0; i < weight::size; ++i) fixed += weight::isFixed(i);
    // 128 entries of the vector are fixed; the rest are free to tune.
    EXPECT_EQ(fixed, 128);
    // Indices outside 0 to size - 1 report not fixed instead of failing.
    EXPECT_FALSE(weight::isFixed(-1));
    EXPECT_FALSE(weight::isFixed(weight::size));
    // Spot checks of the layout: the material and the piece-square factors are fixed,
    // the bishop's mobility and the doubled pawn classes are ours to tune.
    EXPECT_TRUE(weight::isFixed(weight::opening.material));
    EXPECT_TRUE(weight::isFixed(weight::endgame.kingToPawns));
    EXPECT_FALSE(weight::isFixed(weight::opening.feature(1, Piece::bishop)));
    EXPECT_FALSE(weight::isFixed(weight::endgame.bonus(12)));
    // The value of this factor in the built-in vector; the test that doubles it further down reads
    // it as the knight's centre bump.
    EXPECT_DOUBLE_EQ(weights[weight::opening.factor(2)], 1.0237);
}

// An evaluator built from another vector: each changed entry moves its own derived
// weight by its scaled change and nothing else (the material also moves the features
// that follow it by the linear rule); the default is the built-in vector.
TEST(EvalWeights, BuiltFromAnotherVector) {
    // Built from the built-in vector, the weights must equal those the default evaluator carries
    // in its EvalWeights base.
    const EvalWeights base(weights);
    EXPECT_TRUE(base == static_cast<const EvalWeights&>(*evaluator()));

    const weight::Half& o = weight::opening;
    const weight::Half& g = weight::endgame;
    using Field = Value& (*)(EvalWeights&);
    // index is the vector entry changed by delta; field picks the derived weight that entry should
    // move, and change is the expected move. Most entries move 1600 per unit (0.5 gives 800),
    // while a pawn class scale moves 1024 per unit.
    struct Case {
        const char* what;
        int index;
        double delta;
        Field field;
        Value change;
    };
    const Case cases[] = {
        {"opening bishop V1 (free)", o.feature(1, Piece::bishop), 0.5,
         [](EvalWeights& w) -> Value& { return w.pieceWeights[Piece::bishop][1]; }, {800, 0}},
        {"opening knight V1 (fixed)", o.feature(1, Piece::knight), -0.25,
         [](EvalWeights& w) -> Value& { return w.pieceWeights[Piece::knight][1]; }, {-400, 0}},
        {"endgame queen V0", g.feature(0, Piece::queen), 0.125,
         [](EvalWeights& w) -> Value& { return w.pieceWeights[Piece::queen][0]; }, {0, 200}},
        {"endgame king V7", g.feature(7, Piece::king), 1.0,
         [](EvalWeights& w) -> Value& { return w.pieceWeights[Piece::king][7]; }, {0, 1600}},
        {"opening pawn push 5", o.pawnPush(5), 0.01,
         [](EvalWeights& w) -> Value& { return w.pawnPush[5]; }, {16, 0}},
        {"endgame class 1 scale", g.scale(1), 1.0,
         [](EvalWeights& w) -> Value& { return w.pawnTable[1].scale; }, {0, 1024}},
        {"opening class 23 bonus", o.bonus(23), -0.5,
         [](EvalWeights& w) -> Value& { return w.pawnTable[23].bonus; }, {-800, 0}},
        {"endgame kingToPawns", g.kingToPawns, 0.25,
         [](EvalWeights& w) -> Value& { return w.kingToPawns; }, {0, 400}},
        {"opening rook on a half-open file", o.rookTerm(1), 0.5,
         [](EvalWeights& w) -> Value& { return w.rookHalfOpenFile; }, {800, 0}},
        {"endgame bishop and enemy promotion squares", g.bishopTerm(3), -1.0,
         [](EvalWeights& w) -> Value& { return w.bishopEnemyPromotion; }, {0, -1600}},
        {"opening tempo", o.tempo, 0.1, [](EvalWeights& w) -> Value& { return w.tempo; }, {160, 0}},
        {"opening queen development", o.developmentEntry(4), 1.0,
         [](EvalWeights& w) -> Value& { return w.positional[Piece::queen][squares::d1]; }, {1600, 0}},
    };
    // Each case starts from the built-in vector, so changes never add up across cases.
    for (const Case& c : cases) {
        WeightVector vector = weights;
        vector[c.index] += c.delta;
        auto built = std::make_unique<EvalWeights>(vector);
        EvalWeights copy = base;
        // Non-capturing lambdas convert to the plain function pointer Field, letting one accessor
        // read the same member of built and copy.
        Value& field = c.field(*built);
        EXPECT_EQ(field - c.field(copy), c.change) << c.what;
        // Writing the base value back into built leaves the whole object equal to base only if no
        // other derived weight moved.
        field = c.field(copy);
        EXPECT_TRUE(*built == base) << c.what << ": another weight moved too";
    }

    // A dearer knight: V9..V11 of the knight follow the new material.
    WeightVector vector = weights;
    // Raises the knight's opening material entry by one unit.
    vector[o.material + Piece::knight - 1] += 1.0;
    const EvalWeights dear(vector);
    EXPECT_EQ(dear.material[Piece::knight] - base.material[Piece::knight], (Value{1600, 0}));
    for (int k = 0; k < 3; ++k) {
        // Same rule as the test above, but with the slope and intercept read from the vector; the
        // intercept is scaled and rounded by weight::rnd before the truncating cast.
        const int32_t expected =
            static_cast<int32_t>(dear.material[Piece::knight].opening * weights[o.slope(k)] +
                                 weight::rnd(weights[o.intercept(k)] * weight::unitScale));
        EXPECT_EQ(dear.pieceWeights[Piece::knight][9 + k].opening, expected) << "V" << 9 + k;
        // Guards against a vacuous pass: the dearer knight must really change each of V9 to V11
        // (V9 goes from 8 to about -56).
        EXPECT_NE(expected, base.pieceWeights[Piece::knight][9 + k].opening) << "V" << 9 + k;
    }

    // A piece-square factor reshapes its table: twice the knight's centre bump.
    vector = weights;
    vector[o.factor(2)] *= 2;
    const EvalWeights twice(vector);
    // Within 1 so that rounding of the doubled table can differ by one unit.
    EXPECT_NEAR(twice.positional[Piece::knight][squares::c6].opening,
                2 * base.positional[Piece::knight][squares::c6].opening, 1);
    // Only the knight's table depends on this factor; the bishop's entry on the same square is
    // unchanged.
    EXPECT_EQ(twice.positional[Piece::bishop][squares::c6], base.positional[Piece::bishop][squares::c6]);
}

TEST(EvalWeights, StartPositionRecord) {
    auto e = evaluator();
    Board b;
    e->set(b);
    const Eval::Stack& r = e->current();
    EXPECT_EQ(r.stage, 64);
    EXPECT_EQ(r.pieces[0], 8);
    EXPECT_EQ(r.pieces[1], 8);
    // One nibble per piece kind, pawns in the second: 0x122280 is 8 pawns, 2 knights, 2 bishops, 2
    // rooks and 1 queen, the layout fenOf in the rules test builds.
    EXPECT_EQ(r.signature[0], 0x122280);
    EXPECT_EQ(r.signature[1], 0x122280);
    EXPECT_EQ(r.pawnCount, 16);
    // Sum over the 16 pawns: white's eight on rank index 1 give 8 and black's on rank index 6 give
    // 48, together 56.
    EXPECT_EQ(r.rankSum, 56);
    // Each file 0 to 7 holds two pawns: 2 * 28 = 56.
    EXPECT_EQ(r.fileSum, 56);
    EXPECT_EQ(r.score[0], r.score[1]);
    // The king zone is the king-move mask of the king's square.
    EXPECT_EQ(r.kingZone[0], Board::mask[Square::e1].king);
    EXPECT_EQ(r.kingZone[1], Board::mask[Square::e8].king);
}

TEST(EvalCache, SizedFromTheTableAndCapped) {
    struct Case {
        uint64_t bytes;
        uint64_t entries;
    };
    // The cases give one entry per 512 bytes of table at 1 MiB and 64 MiB; tiny tables still get
    // one entry, and huge ones stop at maxCacheEntries.
    const Case cases[] = {
        {0, 1},                          // never empty
        {383, 1},
        {384, 1},
        {16 * 65538, 2048},              // one megabyte
        {16ull * 65538 * 64, 131072},    // 64 megabytes
        {65536ull << 20, Eval::maxCacheEntries},  // the largest Hash: capped, not 2^27
        {~uint64_t(0), Eval::maxCacheEntries},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval::cacheLength(c.bytes), c.entries) << c.bytes;

    auto e = evaluator();
    // The default evaluator's cache has the 1 MiB size, so resizing to 1 MiB leaves it unchanged.
    EXPECT_EQ(e->pawnCache().size(), 2048u);
    e->resizeCache(1 << 20);
    EXPECT_EQ(e->pawnCache().size(), 2048u);
    e->resizeCache(4 << 20);
    EXPECT_EQ(e->pawnCache().size(), 8192u);
    // The constructor takes the same byte count as cacheLength and caps it the same way.
    const Eval huge(~uint64_t(0));  // an entry count whose byte size would overflow
    EXPECT_EQ(huge.pawnCache().size(), Eval::maxCacheEntries);
}

TEST(EvalCache, ClearZeroesEveryEntry) {
    auto e = evaluator();
    auto b = testing::board("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    e->set(*b);
    (*e)(*b, -mateScore, mateScore);
    bool used = false;
    // A nonzero key marks a slot written by the full evaluation above; clearCache must bring every
    // key and value back to zero.
    for (const Eval::Entry& x : e->pawnCache()) used |= x.key != 0;
    EXPECT_TRUE(used);
    e->clearCache();
    for (const Eval::Entry& x : e->pawnCache()) {
        EXPECT_EQ(x.key, 0u);
        EXPECT_EQ(x.value, Value{});
    }
}

}  // namespace
}  // namespace kovalt
