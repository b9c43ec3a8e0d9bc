/*
 * Checks the move records and how they read as text: the packed move word, the move list, the
 * history tables, the coordinate (PAN) writer and reader, a line of moves as text, the packed
 * transposition entry and the table's bucket lookup. Moves are built by hand with the bit layout
 * the reader and writer share, so each text is compared with an exact word.
 */
#include "board/move.hpp"
#include "search/table.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace kovalt;

namespace {
// Packs a move as the tests expect it: the origin in bits 0 to 5, the target in bits 6 to 11 and
// the promotion field from bit 12; e2e4 is 12 + 64 * 28 = 1804.
constexpr Move word(int from, int to, int promotion = 0) {
    return static_cast<Move>(from + 64 * to + 4096 * promotion);
}
// Squares count from a1 = 0 along each rank, so e2 is file 4 plus 8 * rank 1 = 12.
constexpr int e2 = 12, e4 = 28, e7 = 52, e8 = 60, e1 = 4, g1 = 6, a2 = 8, a1 = 0;
}  // namespace

TEST(Records, FreshMovesIsZero) {
    auto moves = std::make_unique<Moves>();
    EXPECT_EQ(moves->index, 0u);
    EXPECT_EQ(moves->end, 0u);
    EXPECT_EQ(moves->stage, 0u);
    EXPECT_FALSE(moves->tacticalOnly);
    EXPECT_EQ(moves->history, nullptr);
    for (const MoveItem& item : moves->item) {
        EXPECT_EQ(item.move, 0);
        EXPECT_EQ(item.value, 0);
    }
}

TEST(Records, HistoryRescaleAndClear) {
    auto history = std::make_unique<History>();
    history->good[3][10] = 16385;
    history->bad[3][10] = 1;
    history->bad[12][63] = 7;
    // Rescaling by 2 divides and rounds down: 16385 becomes 8192, 1 becomes 0 and 7 becomes 3.
    history->rescale(2);
    EXPECT_EQ(history->good[3][10], 8192);
    EXPECT_EQ(history->bad[3][10], 0);
    EXPECT_EQ(history->bad[12][63], 3);
    history->good[1][0] = 5;
    history->clear();
    for (int p = 0; p < 13; ++p)
        for (int s = 0; s < 64; ++s) {
            EXPECT_EQ(history->good[p][s], 0);
            EXPECT_EQ(history->bad[p][s], 0);
        }
}

TEST(Records, PanWriter) {
    EXPECT_EQ(toPan(0), "0000");
    EXPECT_EQ(toPan(word(e2, e4)), "e2e4");
    // Promotion field 2 writes n and field 5 writes q.
    EXPECT_EQ(toPan(word(e7, e8, 2)), "e7e8n");
    EXPECT_EQ(toPan(word(e7, e8, 5)), "e7e8q");
    EXPECT_EQ(toPan(word(a2, a1, 2)), "a2a1n");
    // Castling is written as the king's two squares.
    EXPECT_EQ(toPan(word(e1, g1)), "e1g1");
    EXPECT_EQ(toPan(word(e7, e8, 7)), "e7e8?");
}

TEST(Records, PanReader) {
    // What the reader makes of a text, and of the same text as a word that must be
    // exactly one move (four characters, or five with a promotion letter).
    struct Case {
        const char* text;
        Move move;
        Move exactly;
    };
    // fromPan reads a leading move and ignores what follows it, while fromPanWord gives 0 unless
    // the whole text is that move; a promotion letter may be upper case, a file letter may not.
    const Case cases[] = {
        {"0000", 0, 0},
        {"e7e8q", word(e7, e8, 5), word(e7, e8, 5)},
        {"e7e8Q", word(e7, e8, 5), word(e7, e8, 5)},
        {"e7e8", word(e7, e8), word(e7, e8)},
        {"e7e8n", word(e7, e8, 2), word(e7, e8, 2)},
        {"e7e8.", word(e7, e8), 0},
        {"e2e4+", word(e2, e4), 0},
        {"e2e4,", word(e2, e4), 0},
        {"e2e4e7e5", word(e2, e4), 0},
        {"e2e4junk", word(e2, e4), 0},
        {"e2e4 and more", word(e2, e4), 0},
        {"e7e8qq", word(e7, e8, 5), 0},
        {"e7e8K", word(e7, e8, 6), word(e7, e8, 6)},
        {"E2E4", 0, 0},
        {"e9e4", 0, 0},
        {"x1a3", 0, 0},
        {"e2e", 0, 0},
        {"", 0, 0},
        {"h8a1", word(63, 0), word(63, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromPan(c.text), c.move) << c.text;
        EXPECT_EQ(fromPanWord(c.text), c.exactly) << c.text;
    }
    // Covers every nonzero word below 32768, since words with bit 15 set are skipped.
    for (unsigned m = 1; m < 65536; ++m) {
        if (m >> 15) continue;
        const Move move = static_cast<Move>(m);
        // "?" (field 7) is no piece letter and reads back as no promotion.
        EXPECT_EQ(fromPan(toPan(move)), ((move >> 12) & 7) == 7 ? Move(move & 0xfff) : move) << m;
        // Every word the writer makes is one move, but the "?" of no piece.
        EXPECT_EQ(fromPanWord(toPan(move)), ((move >> 12) & 7) == 7 ? Move(0) : move) << m;
    }
}

TEST(Records, LineText) {
    Line line;
    EXPECT_EQ(line.toString(), "");
    line.move[0] = word(e2, e4);
    line.move[1] = 0;
    line.n = 2;
    EXPECT_EQ(line.toString(), "e2e4 0000 ");
    line.n = 1000;  // never reads beyond the array
    // With n far past the end, only the 128 moves of the array are written, at five characters
    // each: 640.
    EXPECT_EQ(line.toString().size(), 128u * 5);
    line.n = -3;
    EXPECT_EQ(line.toString(), "");
}

TEST(Records, EntryLayout) {
    static_assert(sizeof(Entry) == 16);
    const uint16_t newer = Entry::pack(true, Bound::lower, 5, 2);
    Entry::Data entry;
    entry.info = newer;
    EXPECT_TRUE(entry.singular());
    EXPECT_EQ(entry.bound(), Bound::lower);
    EXPECT_EQ(entry.depth(), 5);
    EXPECT_EQ(entry.age(), 2);
    // An entry of age 2 packs to a larger word than any entry of age 1, whatever its depth (0 to
    // 127) or bound, so the age sits above both in the packed bits.
    for (int depth = 0; depth < 128; ++depth)
        for (int bound = 0; bound < 4; ++bound)
            EXPECT_GT(newer, Entry::pack(true, static_cast<Bound>(bound), depth, 1));
}

TEST(Records, TableBucketOfTheLastIndexIsWhole) {
    TranspositionTable table;
    table.entry.resize(16 + 2);
    table.mask = 15;
    // This key lands on index 15, the last the mask allows; the table holds two entries beyond its
    // 16, so a three-entry bucket starting there (15 to 17) ends inside the vector.
    const Entry* first = table.bucket(0xfffffffffffffff);
    EXPECT_EQ(first - table.entry.data(), 15);
    EXPECT_LE(first + 3, table.entry.data() + table.entry.size());
    table.prefetch(12345);  // only a hint; reads and writes nothing
    TranspositionTable empty;
    // Prefetching a table with no entries must not fault either.
    empty.prefetch(12345);
}
