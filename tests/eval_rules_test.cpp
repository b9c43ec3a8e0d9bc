// The evaluation's tail: rounding, the lazy cut on either side of its margin, the
// drawish material pairs, the special endings with the wrong-coloured bishop, the pawn
// endings and the fifty-move scaling; and positions at the edges of what the FEN reader
// accepts.
#include <gtest/gtest.h>

#include <string>

#include "eval_helpers.hpp"

namespace kovalt {
namespace {

using testing::board;
using testing::evaluator;
using testing::farAlpha;
using testing::farBeta;
using testing::lazyRounded;
using testing::setEstimate;

constexpr const char* knightEnding = "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1";  // stage 3, no rule applies

TEST(EvalRules, RoundsHalvesAwayFromZero) {
    struct Case {
        Value x;  // estimate; at stage 3 the blend is 3 * opening + 61 * endgame
        int blended;
        int expected;
    };
    const Case cases[] = {{{150, 1}, 511, 0}, {{130, 2}, 512, 1}, {{-130, -2}, -512, -1},
                          {{-150, -1}, -511, 0}, {{0, 0}, 0, 0}, {{-1, -1}, -64, 0}};
    auto e = evaluator();
    auto b = board(knightEnding);
    e->set(*b);
    ASSERT_EQ(e->current().stage, 3);
    for (const Case& c : cases) {
        ASSERT_EQ(3 * c.x.opening + 61 * c.x.endgame, c.blended);
        setEstimate(*e, *b, c.x);
        EXPECT_EQ((*e)(*b, farAlpha, farBeta), c.expected) << c.blended;
    }
}

// With the window (-20, 20) an estimate of 191 centipawns (either sign) skips the full
// evaluation and 190 does not; the pawn cache is probed only by a full evaluation.
TEST(EvalRules, LazyCutEitherSideOfItsMargin) {
    struct Case {
        int estimate;
        bool full;
    };
    const Case cases[] = {{191, false}, {190, true}, {-191, false}, {-190, true}, {0, true}};
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
        auto b = board(fen);
        for (const Case& c : cases) {
            auto e = evaluator();
            e->set(*b);
            setEstimate(*e, *b, {c.estimate * 16, 0});  // stage 64: only the opening half counts
            const uint64_t probes = e->cacheProbes;
            const int score = (*e)(*b, -20, 20);
            EXPECT_EQ(e->cacheProbes - probes, c.full ? 1u : 0u) << fen << " " << c.estimate;
            if (!c.full) {
                EXPECT_EQ(score, c.estimate);
            }
        }
    }
}

// A FEN with the men of two material signatures: white's on ranks 1 and 2, black's on
// ranks 8 and 7 (files a to h without e), kings on e1 and e8, pawns on c4 and f5.
std::string fenOf(uint32_t white, uint32_t black, Color toMove) {
    char squares[64];
    std::fill(std::begin(squares), std::end(squares), '.');
    squares[Square::e1] = 'K';
    squares[Square::e8] = 'k';
    const int slots[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15};
    for (const Color c : {Color::white, Color::black}) {
        const uint32_t sig = c == Color::white ? white : black;
        int next = 0;
        for (int p = Piece::queen; p >= Piece::knight; --p)
            for (uint32_t n = (sig >> (4 * p)) & 15; n > 0; --n) {
                const int s = slots[next++];
                squares[c == Color::white ? s : s ^ 56] = (c == Color::white ? "..NBRQ" : "..nbrq")[p];
            }
        for (uint32_t n = (sig >> 4) & 15, i = 0; i < n; ++i)
            squares[c == Color::white ? Square::c4 + 8 * i : Square::f5 - 8 * i] = c == Color::white ? 'P' : 'p';
    }
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char x = squares[r * 8 + f];
            if (x == '.') {
                ++empty;
                continue;
            }
            if (empty > 0) fen += char('0' + empty);
            empty = 0;
            fen += x;
        }
        if (empty > 0) fen += char('0' + empty);
        if (r > 0) fen += '/';
    }
    return fen + (toMove == Color::white ? " w - - 0 1" : " b - - 0 1");
}

int64_t signOf(int64_t r) { return r >= 1024 ? 1 : r <= -1024 ? -1 : 0; }

TEST(EvalRules, DrawishPairsGiveTheSign) {
    auto e = evaluator();
    for (const auto& pair : Eval::drawishTable)
        for (const bool swapped : {false, true})
            for (const Color toMove : {Color::white, Color::black}) {
                const uint32_t white = swapped ? pair[1] : pair[0], black = swapped ? pair[0] : pair[1];
                auto b = testing::readBoard(fenOf(white, black, toMove));
                e->set(*b);
                ASSERT_EQ(uint32_t(e->current().signature[Color::white]), white) << b->toFen();
                ASSERT_EQ(uint32_t(e->current().signature[Color::black]), black) << b->toFen();
                EXPECT_EQ((*e)(*b, farAlpha, farBeta), signOf(lazyRounded(*e, *b))) << b->toFen();
                const int full = (*e)(*b, -mateScore, mateScore);
                EXPECT_TRUE(full >= -1 && full <= 1) << b->toFen() << " " << full;
            }
    // Two knights against a bare king: the side with the knights is ahead.
    auto b = testing::readBoard(fenOf(0x200, 0, Color::white));
    e->set(*b);
    EXPECT_EQ((*e)(*b, -mateScore, mateScore), 1);
    b = testing::readBoard(fenOf(0x200, 0, Color::black));
    e->set(*b);
    EXPECT_EQ((*e)(*b, -mateScore, mateScore), -1);
    // Three knights are not in the table.
    b = testing::readBoard(fenOf(0x300, 0, Color::white));
    e->set(*b);
    EXPECT_GT((*e)(*b, -mateScore, mateScore), 300);
}

TEST(EvalRules, SpecialEndingsKeepOneSixteenth) {
    const uint32_t endings[][2] = {{0x10, 0x100},   {0x10, 0x200},   {0x10, 0x1000},
                                   {0x110, 0x100},  {0x110, 0x1000}, {0x210, 0x100},
                                   {0x210, 0x1000}, {0x1010, 0x100}, {0x1010, 0x1000}};
    auto e = evaluator();
    for (const auto& pair : endings)
        for (const bool swapped : {false, true})
            for (const Color toMove : {Color::white, Color::black}) {
                auto b = testing::readBoard(fenOf(swapped ? pair[1] : pair[0], swapped ? pair[0] : pair[1], toMove));
                e->set(*b);
                EXPECT_EQ((*e)(*b, farAlpha, farBeta), lazyRounded(*e, *b) / 16384) << b->toFen();
            }
}

// King, bishop and rook's pawn against the bare king: a near draw when the bishop cannot
// cover the promotion square, an ordinary ending (with fifty-move scaling) when it can.
TEST(EvalRules, WrongColouredBishop) {
    struct Case {
        const char* fen;  // halfmove clock 80
        bool wrong;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/P7/2B1K3 w - - 80 1", true},    // dark bishop, a8 light
        {"4k3/8/8/8/8/8/P7/3BK3 w - - 80 1", false},    // light bishop
        {"4k3/8/8/8/8/8/7P/3BK3 b - - 80 1", true},     // light bishop, h8 dark
        {"4k3/8/8/8/8/8/7P/2B1K3 b - - 80 1", false},
        {"2b1k3/p7/8/8/8/8/8/4K3 w - - 80 1", true},    // black: light bishop, a1 dark
        {"3bk3/p7/8/8/8/8/8/4K3 w - - 80 1", false},    // black: dark bishop
        {"4k3/8/8/8/8/8/1P6/2B1K3 w - - 80 1", false},  // not a rook's pawn
    };
    auto e = evaluator();
    for (const Case& c : cases) {
        auto b = testing::readBoard(c.fen);
        e->set(*b);
        const int64_t r = lazyRounded(*e, *b);
        const int64_t expected = c.wrong ? r / 16384 : (100 - 80) * (r / 1024) / 50;
        EXPECT_EQ((*e)(*b, farAlpha, farBeta), expected) << c.fen;
    }
}

TEST(EvalRules, PawnEndings) {
    auto e = evaluator();
    // King and pawn against king: a sixteenth of the score, whatever the clock.
    for (const char* fen : {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 99 1",
                            "4k3/8/8/8/8/8/4P3/4K3 b - - 120 1"}) {
        auto b = testing::readBoard(fen);
        e->set(*b);
        EXPECT_EQ((*e)(*b, farAlpha, farBeta), lazyRounded(*e, *b) / 16384) << fen;
    }
    // Several pawns: the plain score, with no fifty-move scaling even at 99.
    for (const char* fen : {"4k3/5p2/8/8/8/8/3PP3/4K3 w - - 0 1", "4k3/5p2/8/8/8/8/3PP3/4K3 w - - 99 1"}) {
        auto b = testing::readBoard(fen);
        e->set(*b);
        EXPECT_EQ((*e)(*b, farAlpha, farBeta), lazyRounded(*e, *b) / 1024) << fen;
        EXPECT_NE((*e)(*b, farAlpha, farBeta), 0) << fen;
    }
}

TEST(EvalRules, FiftyMoveScaling) {
    struct Case {
        int fifty, score, expected;
    };
    const Case cases[] = {{0, 101, 101},  {50, 101, 101},  {51, 101, 98},   {75, 101, 50},  {99, 101, 2},
                          {100, 300, 1},  {127, 300, 1},   {100, 0, 0},     {75, -101, -50}, {100, -300, -1},
                          {99, -101, -2}, {60, 1000, 800}};
    for (const Case& c : cases)
        for (const char* side : {"w", "b"}) {
            const std::string fen = std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ") + side +
                                    " KQkq - " + std::to_string(c.fifty) + " 60";
            auto b = testing::readBoard(fen);
            auto e = evaluator();
            e->set(*b);
            setEstimate(*e, *b, {c.score * 16, 0});
            EXPECT_EQ((*e)(*b, farAlpha, farBeta), c.expected) << fen << " score " << c.score;
        }
}

// From stage 24 on neither the drawish table nor the special endings apply: queen and
// rook against queen and rook (stage 30) is scaled by the clock like any position, while
// queen and bishop against queen (stage 23) is drawish.
TEST(EvalRules, StageLimitOfTheMaterialRules) {
    auto e = evaluator();
    auto b = testing::readBoard("r2qk3/8/8/8/8/8/8/R2QK3 w - - 75 1");
    e->set(*b);
    EXPECT_EQ(e->current().stage, 30);
    setEstimate(*e, *b, {101 * 16, 101 * 16});
    EXPECT_EQ((*e)(*b, farAlpha, farBeta), 50);

    b = testing::readBoard(fenOf(0x101000, 0x100000, Color::white));
    e->set(*b);
    EXPECT_EQ(e->current().stage, 23);
    setEstimate(*e, *b, {101 * 16, 101 * 16});
    EXPECT_EQ((*e)(*b, farAlpha, farBeta), 1);
}

// Promotions can lift the stage above 64: the endgame half then counts negatively, and
// the arithmetic neither overflows nor leaves the range of ordinary scores.
TEST(EvalRules, StageAboveSixtyFour) {
    auto e = evaluator();
    auto b = testing::readBoard("rnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/QNBQKBNQ w kq - 0 1");
    e->set(*b);
    EXPECT_EQ(e->current().stage, 64 - 2 * 5 + 2 * 10);  // both rooks became queens
    EXPECT_EQ((*e)(*b, farAlpha, farBeta), lazyRounded(*e, *b) / 1024);
}

// Positions the FEN reader accepts although no game reaches them: every index stays in
// range (the sanitizer build checks it), and the score stays below the mate scores.
TEST(EvalRules, PositionsAtTheEdges) {
    const char* fens[] = {
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/rrrrrrrr/K6k w - - 0 1",
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/rrrrrrrr/K6k w - - 127 1",
        "qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/RRRRRRRR/k6K b - - 0 1",
        "k7/pp6/8/8/8/8/PPPPPPPP/PPPPPPPK w - - 127 1",  // pawns on the first rank
        "PPPPk3/8/8/8/8/8/8/ppppK3 w - - 0 1",           // pawns on the last ranks
        "PPPk4/8/8/8/8/8/8/1ppK4 b - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 127 1",               // bare kings
        "7k/8/8/8/8/8/8/KBBBBBBB w - - 0 1",
    };
    for (const char* fen : fens) {
        auto b = testing::readBoard(fen);
        auto e = evaluator();
        e->set(*b);
        for (const int window : {mateScore, 0, -mateScore}) {
            const int score = (*e)(*b, window - 10, window + 10);
            EXPECT_LE(std::abs(score), maxStaticScore) << fen;
        }
    }
}

// Sixteen pawns of one colour do not fit the signature's four bits; the material rules
// count the pawns on the board, so seventeen pawns and a king are not taken for a knight,
// a pawn and a king against the enemy's knight.
TEST(EvalRules, SignatureOverflowIsNoSpecialEnding) {
    auto b = testing::readBoard("k7/7P/PPPPPPPP/PPPPPPPP/8/8/8/K5n1 w - - 0 1");
    auto e = evaluator();
    e->set(*b);
    EXPECT_EQ(uint32_t(e->current().signature[Color::white]), 0x110u);
    EXPECT_EQ((*e)(*b, farAlpha, farBeta), lazyRounded(*e, *b) / 1024);
    EXPECT_GT((*e)(*b, -mateScore, mateScore), 1000);
}

}  // namespace
}  // namespace kovalt
