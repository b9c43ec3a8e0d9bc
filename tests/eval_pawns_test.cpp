// Pawn classes on small fixtures, shelter and storm, the king's closeness to the pawns'
// centroid, and the pawn cache.
#include <gtest/gtest.h>

#include "eval_helpers.hpp"

namespace kovalt {
namespace {

using testing::evaluator;
using testing::readBoard;

struct ClassCase {
    const char* fen;
    Square pawn;
    int expected;  // passage (0, 4, 8) + structure (0..3) + 12 when doubled
};

TEST(EvalPawns, Classes) {
    using namespace squares;
    const ClassCase cases[] = {
        // Side by side with nothing behind: both backward (and passed).
        {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", d4, 8 + 2},
        {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", e4, 8 + 2},
        // Doubled: the rear pawn of the file carries the flag, for either colour.
        {"4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1", e4, 8 + 1 + 12},
        {"4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1", e5, 8 + 1},
        {"4k3/8/8/4p3/4p3/8/8/4K3 w - - 0 1", e5, 8 + 1 + 12},
        {"4k3/8/8/4p3/4p3/8/8/4K3 w - - 0 1", e4, 8 + 1},
        // Opposed and isolated, both colours.
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", a2, 0 + 1},
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", a7, 0 + 1},
        // Half-open: an enemy pawn ahead on a neighbouring file only.
        {"4k3/8/4p3/8/3P4/8/8/4K3 w - - 0 1", d4, 4 + 1},
        {"4k3/8/4p3/8/3P4/8/8/4K3 w - - 0 1", e6, 4 + 1},
        // Protected, and its protector backward.
        {"4k3/8/8/8/3P4/4P3/8/4K3 w - - 0 1", d4, 8 + 3},
        {"4k3/8/8/8/3P4/4P3/8/4K3 w - - 0 1", e3, 8 + 2},
        // Supported from behind without being defended: plain.
        {"4k3/8/8/8/3P4/8/2P5/4K3 w - - 0 1", d4, 8 + 0},
        {"4k3/8/8/8/3P4/8/2P5/4K3 w - - 0 1", c2, 8 + 2},
        // Black's view: support behind is above it.
        {"4k3/2p5/8/3p4/8/8/8/4K3 w - - 0 1", d5, 8 + 0},
        {"4k3/8/4p3/3p4/8/8/8/4K3 w - - 0 1", d5, 8 + 3},
        // Opposed, doubled and protected.
        {"4k3/4p3/8/8/4P3/4P3/3P4/4K3 w - - 0 1", e3, 0 + 3 + 12},
    };
    for (const ClassCase& c : cases) {
        auto b = readBoard(c.fen);
        const Color side = toColor((*b)[c.pawn]);
        EXPECT_EQ(Eval::pawnClass(*b, side, c.pawn), c.expected) << c.fen << " " << squareName(c.pawn);
    }
}

// An evaluator whose pawn structure is only the one term a test looks at.
std::unique_ptr<Eval> onlyTerm(Value Eval::*keep) {
    auto e = evaluator();
    const Value kept = (*e).*keep;
    for (auto& w : e->pawnTable) w = {};
    e->shelter = e->storm = e->kingToPawns = {};
    (*e).*keep = kept;
    return e;
}

Value truncated(Value w, double x) {
    return {static_cast<int32_t>(w.opening * x), static_cast<int32_t>(w.endgame * x)};
}

TEST(EvalPawns, ShelterInFrontOfTheKing) {
    auto e = onlyTerm(&Eval::shelter);
    // g1 king, pawns f2 g2 h2 (distances 2, 1, 2) and g3 (4); a2 is outside the zone.
    auto b = readBoard("4k3/8/8/8/8/6P1/P4PPP/6K1 w - - 0 1");
    e->set(*b);
    EXPECT_EQ(e->pawnStructure(*b, Color::white), truncated(e->shelter, 1.0 / 3 + 1.0 / 2 + 1.0 / 3 + 1.0 / 5));
    // Black's king on g8 the same way round.
    b = readBoard("6k1/p4ppp/6p1/8/8/8/8/4K3 w - - 0 1");
    e->set(*b);
    EXPECT_EQ(e->pawnStructure(*b, Color::black), truncated(e->shelter, 1.0 / 3 + 1.0 / 2 + 1.0 / 3 + 1.0 / 5));
    // A white king on the eighth rank has no zone in front of it.
    b = readBoard("k6K/8/8/8/8/8/6PP/8 w - - 0 1");
    e->set(*b);
    EXPECT_EQ(e->pawnStructure(*b, Color::white), Value{});
}

TEST(EvalPawns, StormAgainstTheEnemyKing) {
    auto e = onlyTerm(&Eval::storm);
    // White pawns g5 and h4 in front of the black king on g8: distances 9 and 17.
    auto b = readBoard("6k1/8/8/6P1/7P/8/8/4K3 w - - 0 1");
    e->set(*b);
    EXPECT_EQ(e->pawnStructure(*b, Color::white), truncated(e->storm, 1.0 / 10 + 1.0 / 18));
}

// With pawns of one colour only, the other side's term is its king's closeness to their
// centroid; a position without pawns has no pawn term at all.
TEST(EvalPawns, KingToPawnCentroid) {
    auto e = evaluator();
    auto b = readBoard("4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1");  // centroid d4
    e->set(*b);
    EXPECT_EQ(e->pawnStructure(*b, Color::black), truncated(e->kingToPawns, 1.0 / (1 + 16 + 1)));
    EXPECT_EQ(e->kingToPawns.opening, 0);

    b = readBoard("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    e->set(*b);
    (*e)(*b, -mateScore, mateScore);
    const Eval::Entry& slot = e->pawnCache()[b->pawnKey() & (e->pawnCache().size() - 1)];
    EXPECT_EQ(slot.key, uint32_t(b->pawnKey() >> 32));
    EXPECT_EQ(slot.value, Value{});
}

// The class bonus plus the class's share of the pawn's piece-square value.
TEST(EvalPawns, ClassBonusAndScale) {
    auto e = onlyTerm(&Eval::shelter);
    e->shelter = {};
    e->pawnTable[10] = {{100, 200}, {512, -1024}};  // passed and backward
    auto b = readBoard("4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1");
    e->set(*b);
    const Value d4 = e->positional[Piece::pawn][Square::d4], e4 = e->positional[Piece::pawn][Square::e4];
    const Value expected = Value{200, 400} + Value{d4.opening / 2, -d4.endgame} + Value{e4.opening / 2, -e4.endgame};
    EXPECT_EQ(e->pawnStructure(*b, Color::white), expected);
    // Black's pawns read the table upside down: d5 and e5 are black's d4 and e4.
    b = readBoard("4k3/8/8/3pp3/8/8/8/4K3 w - - 0 1");
    e->set(*b);
    EXPECT_EQ(e->pawnStructure(*b, Color::black), expected);
}

TEST(EvalPawns, CacheHitsAndSides) {
    auto e = evaluator();
    auto white = readBoard("4k3/pp3ppp/8/8/3P4/8/PP3PPP/4K3 w - - 0 1");
    auto black = readBoard("4k3/pp3ppp/8/8/3P4/8/PP3PPP/4K3 b - - 0 1");
    e->set(*white);
    const Value first = e->probePawns(*white);
    EXPECT_EQ(e->cacheHits, 0u);
    EXPECT_EQ(first, e->pawnStructure(*white, Color::white) - e->pawnStructure(*white, Color::black));
    e->set(*black);
    EXPECT_EQ(e->probePawns(*black), -first);
    EXPECT_EQ(e->cacheHits, 1u);
    EXPECT_EQ(e->cacheProbes, 2u);
}

}  // namespace
}  // namespace kovalt
