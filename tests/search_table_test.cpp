#include "search/table.hpp"
#include "util/score.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kovalt;

namespace {

constexpr uint64_t megabyte = uint64_t(1) << 20;

// A key whose bucket starts at `index` and whose check code is `check`.
constexpr uint64_t keyOf(uint64_t index, uint32_t check) { return uint64_t(check) << 32 | index; }

struct Table : ::testing::Test {
    TranspositionTable table;
    void SetUp() override {
        table.resize(megabyte);
        table.clear();
        table.newSearch();
    }
    Entry::Data at(uint64_t i) const { return table.entry[i].load(); }
};

}  // namespace

TEST(TableSize, PowerOfTwoPlusTwoEntries) {
    TranspositionTable table;
    table.resize(megabyte);
    EXPECT_EQ(table.entry.size(), 65538u);
    EXPECT_EQ(table.mask, 65535u);
    EXPECT_EQ(table.entry.size() * sizeof(Entry), 1048608u);
    EXPECT_EQ(TranspositionTable::sizeFor(64 * megabyte), 4194304u);
    EXPECT_EQ(TranspositionTable::sizeFor(65536 * megabyte), uint64_t(1) << 32);
    EXPECT_EQ(TranspositionTable::sizeFor(3 * megabyte), 131072u);  // rounded down
    EXPECT_EQ(TranspositionTable::sizeFor(0), 65536u);               // never below 1 MB
}

TEST_F(Table, ResizeKeepsEntries) {
    table.store(keyOf(7, 0xABCD), 0, 12, 3, Bound::exact, 4, false, 99);
    table.resize(2 * megabyte);
    EXPECT_EQ(table.entry.size(), 131074u);
    Entry::Data found;
    ASSERT_TRUE(table.probe(keyOf(7, 0xABCD), found));
    EXPECT_EQ(found.value, 12);
    EXPECT_EQ(found.move[0], 99);
}

TEST_F(Table, AShrunkTableKeepsItsFirstEntriesAndGrowsBackEmpty) {
    table.resize(8 * megabyte);
    const uint64_t far = 400000;  // beyond a 1 MB table
    table.store(keyOf(far, 0x5151), 0, 7, 1, Bound::upper, 3, false, 5);
    table.store(keyOf(9, 0x9999), 0, 21, 2, Bound::exact, 6, false, 77);
    table.resize(megabyte);
    EXPECT_EQ(table.entry.size(), 65538u);
    Entry::Data found;
    ASSERT_TRUE(table.probe(keyOf(9, 0x9999), found));
    EXPECT_EQ(found.value, 21);
    // The part given back comes back empty, not with what it held.
    table.resize(8 * megabyte);
    EXPECT_EQ(at(far).key, 0u);
    EXPECT_EQ(at(far).info, 0u);
    // Usable at every size, and a clear empties it.
    table.store(keyOf(far, 0x6262), 0, -3, 0, Bound::lower, 2, false, 8);
    ASSERT_TRUE(table.probe(keyOf(far, 0x6262), found));
    table.clear();
    EXPECT_FALSE(table.probe(keyOf(far, 0x6262), found));
    EXPECT_FALSE(table.probe(keyOf(9, 0x9999), found));
    EXPECT_EQ(table.hashfull(), 0);
}

TEST(TableMemory, ClearEmptiesSmallAndLargeTables) {
    // A small table, and one large enough to be written by several threads.
    for (const uint64_t mb : {uint64_t(2), uint64_t(512)}) {
        TranspositionTable table;
        table.resize(mb * megabyte);
        table.clear();
        table.newSearch();
        const uint64_t n = table.mask + 1;
        for (const uint64_t i : {uint64_t(0), n / 3, n - 1})
            table.store(keyOf(i, 0x7000 + uint32_t(i % 1000)), 0, 1, 1, Bound::exact, 1, false, 1);
        table.clear();
        EXPECT_EQ(table.date, 1) << mb;
        for (const uint64_t i : {uint64_t(0), n / 3, n - 1, n + 1}) {
            EXPECT_EQ(table.entry[i].word[0].load(), 0u) << mb << " MB, entry " << i;
            EXPECT_EQ(table.entry[i].word[1].load(), 0u) << mb << " MB, entry " << i;
        }
    }
}

TEST(TableMemory, PageArrayResizesLikeAVectorOfZeros) {
    // Shrinking inside a page, by whole pages, growing back, and to nothing: the
    // elements kept are as they were, every other one reads zero, as in a vector.
    PageArray<uint32_t> a;
    std::vector<uint32_t> model;
    uint32_t next = 1;
    for (const size_t n : {size_t(3000), size_t(1500), size_t(100), size_t(5000), size_t(1), size_t(2048)}) {
        a.resize(n);
        model.resize(n, 0);
        ASSERT_EQ(a.size(), n);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(a[i], model[i]) << n << " " << i;
        for (size_t i = 0; i < n; ++i) a[i] = model[i] = next++;
    }
    a.resize(0);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
}

TEST_F(Table, StoreAndProbe) {
    const uint64_t key = keyOf(100, 0x12345678);
    Entry::Data found;
    EXPECT_FALSE(table.probe(key, found));
    table.store(key, 0, -150, 40, Bound::lower, 9, true, 0x0123);
    ASSERT_TRUE(table.probe(key, found));
    EXPECT_EQ(found.key, 0x12345678u);
    EXPECT_EQ(found.value, -150);
    EXPECT_EQ(found.score, 40);
    EXPECT_EQ(found.bound(), Bound::lower);
    EXPECT_EQ(found.depth(), 9);
    EXPECT_TRUE(found.singular());
    EXPECT_EQ(found.age(), 2);
    EXPECT_EQ(found.move[0], 0x0123);
    EXPECT_EQ(found.move[1], 0);
    // Another check code in the same bucket is a miss.
    EXPECT_FALSE(table.probe(keyOf(100, 0x12345679), found));
}

TEST_F(Table, BestMovesShift) {
    const uint64_t key = keyOf(5, 77);
    table.store(key, 0, 0, 0, Bound::exact, 1, false, 10);
    table.store(key, 0, 0, 0, Bound::exact, 1, false, 10);
    EXPECT_EQ(at(5).move[0], 10);
    EXPECT_EQ(at(5).move[1], 0);
    table.store(key, 0, 0, 0, Bound::exact, 1, false, 20);
    EXPECT_EQ(at(5).move[0], 20);
    EXPECT_EQ(at(5).move[1], 10);
    table.store(key, 0, 0, 0, Bound::exact, 1, false, 20);  // the same move again
    EXPECT_EQ(at(5).move[1], 10);
    table.store(key, 0, 0, 0, Bound::upper, 1, false, 0);  // no move: the old one moves down
    EXPECT_EQ(at(5).move[0], 0);
    EXPECT_EQ(at(5).move[1], 20);
}

TEST_F(Table, ReplacementTakesTheSmallestInfo) {
    // Three other positions with equal info fill the bucket: the first is replaced.
    for (uint32_t c = 1; c <= 3; ++c) table.store(keyOf(40 + c - 1, c), 0, 0, 0, Bound::exact, 5, false, 0);
    for (int i = 40; i < 43; ++i) table.entry[i].word[0].store(Entry::firstWord(uint32_t(i), Entry::pack(false, Bound::exact, 5, 2), 0));
    table.store(keyOf(40, 99), 0, 1, 0, Bound::exact, 5, false, 0);
    EXPECT_EQ(at(40).key, 99u);
    EXPECT_EQ(at(41).key, 41u);
    EXPECT_EQ(at(42).key, 42u);

    // Empty entries go first, then older searches, then shallower ones.
    TranspositionTable t;
    t.resize(megabyte);
    t.clear();
    t.newSearch();  // date 2
    t.store(keyOf(8, 1), 0, 0, 0, Bound::exact, 20, false, 0);  // entry 8
    t.store(keyOf(8, 2), 0, 0, 0, Bound::exact, 3, false, 0);   // entry 9 (empty before)
    t.store(keyOf(8, 3), 0, 0, 0, Bound::exact, 9, false, 0);   // entry 10
    t.store(keyOf(8, 4), 0, 0, 0, Bound::exact, 30, false, 0);  // replaces the depth-3 entry
    EXPECT_EQ(t.entry[9].load().key, 4u);
    t.newSearch();  // date 3: the entries of date 2 are all older than a new one
    t.store(keyOf(8, 5), 0, 0, 0, Bound::exact, 1, false, 0);
    t.store(keyOf(8, 6), 0, 0, 0, Bound::exact, 1, false, 0);
    EXPECT_EQ(t.entry[10].load().key, 5u);  // depth 9 was the smallest of date 2
    EXPECT_EQ(t.entry[8].load().key, 6u);   // then depth 20 (depth 30 stays)
    EXPECT_EQ(t.entry[9].load().key, 4u);
}

TEST_F(Table, ProbeRefreshesOnlyTheAge) {
    const uint64_t key = keyOf(300, 5);
    table.store(key, 0, 7, 8, Bound::upper, 11, true, 3);
    table.newSearch();
    table.newSearch();  // date 4
    Entry::Data found;
    ASSERT_TRUE(table.probe(key, found));
    EXPECT_EQ(found.age(), 4);
    const Entry::Data stored = at(300);
    EXPECT_EQ(stored.age(), 4);
    EXPECT_EQ(stored.depth(), 11);
    EXPECT_EQ(stored.bound(), Bound::upper);
    EXPECT_TRUE(stored.singular());
    EXPECT_EQ(stored.value, 7);
    EXPECT_EQ(stored.move[0], 3);
}

TEST_F(Table, DatesGoRoundWithoutRewritingTheEntries) {
    TranspositionTable t;
    t.resize(megabyte);
    t.clear();
    EXPECT_EQ(t.date, 1);
    t.newSearch();
    EXPECT_EQ(t.date, 2);
    while (t.date < 5) t.newSearch();
    t.store(keyOf(0, 1), 0, 0, 0, Bound::exact, 20, false, 0);  // depth 20 at date 5
    while (t.date < 63) t.newSearch();
    t.store(keyOf(0, 2), 0, 0, 0, Bound::exact, 1, false, 0);   // depth 1 at date 63
    t.newSearch();
    EXPECT_EQ(t.date, 1);
    t.store(keyOf(0, 3), 0, 0, 0, Bound::exact, 1, false, 0);   // depth 1 at date 1
    // The entries keep their ages: nothing was rewritten.
    EXPECT_EQ(t.entry[0].load().age(), 5);
    EXPECT_EQ(t.entry[1].load().age(), 63);
    EXPECT_EQ(t.entry[2].load().age(), 1);
    // Ages are distances back round the cycle: date 5 is 59 searches back, date 63 one,
    // so the deep entry of date 5 goes first, then the one of date 63.
    EXPECT_LT(t.keepValue(t.entry[0].load().info), t.keepValue(t.entry[1].load().info));
    EXPECT_LT(t.keepValue(t.entry[1].load().info), t.keepValue(t.entry[2].load().info));
    t.store(keyOf(0, 4), 0, 0, 0, Bound::exact, 1, false, 0);
    EXPECT_EQ(t.entry[0].load().key, 4u);
    t.store(keyOf(0, 5), 0, 0, 0, Bound::exact, 1, false, 0);
    EXPECT_EQ(t.entry[1].load().key, 5u);
    // Within one date the depth decides, and an empty entry goes before any other.
    EXPECT_LT(t.keepValue(Entry::pack(false, Bound::exact, 3, 1)), t.keepValue(Entry::pack(false, Bound::exact, 4, 1)));
    EXPECT_EQ(t.keepValue(0), 0);
    EXPECT_LT(t.keepValue(0), t.keepValue(Entry::pack(false, Bound::none, 0, 2)));
}

TEST_F(Table, MateScoresCountFromTheStoredNode) {
    const uint64_t key = keyOf(12, 9);
    table.store(key, 3, mateInPlies(5), matedInPlies(5), Bound::exact, 4, false, 0);
    EXPECT_EQ(at(12).value, mateInPlies(2));
    EXPECT_EQ(at(12).score, matedInPlies(2));
    Entry::Data found;
    ASSERT_TRUE(table.probe(key, found));
    EXPECT_EQ(TranspositionTable::fromTable(found.value, 5), mateInPlies(7));
    EXPECT_EQ(TranspositionTable::fromTable(found.score, 5), matedInPlies(7));
    // Ordinary scores are stored as they are.
    table.store(key, 3, maxStaticScore, -maxStaticScore, Bound::exact, 4, false, 0);
    EXPECT_EQ(at(12).value, maxStaticScore);
    EXPECT_EQ(at(12).score, -maxStaticScore);
    EXPECT_EQ(TranspositionTable::toTable(mateBound, 2), mateBound + 2);
    EXPECT_EQ(TranspositionTable::fromTable(-mateBound, 2), -mateBound + 2);
}

TEST_F(Table, DepthIsClampedBeforePacking) {
    table.store(keyOf(20, 1), 0, 0, 0, Bound::lower, 200, false, 0);
    EXPECT_EQ(at(20).depth(), 127);
    EXPECT_EQ(at(20).age(), 2);
    EXPECT_EQ(at(20).bound(), Bound::lower);
    table.store(keyOf(30, 1), 0, 0, 0, Bound::upper, -1, true, 0);
    EXPECT_EQ(at(30).depth(), 0);
    EXPECT_EQ(at(30).age(), 2);
    EXPECT_EQ(at(30).bound(), Bound::upper);
    EXPECT_TRUE(at(30).singular());
}

TEST_F(Table, Hashfull) {
    EXPECT_EQ(table.hashfull(), 0);
    for (uint32_t i = 0; i < 250; ++i) table.store(keyOf(i * 4, i + 1), 0, 0, 0, Bound::exact, 1, false, 0);
    table.store(keyOf(5000, 1), 0, 0, 0, Bound::exact, 1, false, 0);  // beyond the sample
    EXPECT_EQ(table.hashfull(), 250);
    table.clear();
    EXPECT_EQ(table.hashfull(), 0);
    EXPECT_EQ(table.date, 1);
    table.newSearch();
    EXPECT_EQ(table.date, 2);
}

TEST_F(Table, LastBucketIsWhole) {
    const uint64_t key = keyOf(table.mask, 1);
    for (uint32_t c = 1; c <= 3; ++c) table.store(keyOf(table.mask, c), 0, 0, 0, Bound::exact, 1, false, 0);
    EXPECT_EQ(table.entry[table.mask + 2].load().key, 3u);
    Entry::Data found;
    EXPECT_TRUE(table.probe(key, found));
}

TEST_F(Table, EntryText) {
    table.store(keyOf(1, 0xbeef), 0, 5, -20, Bound::lower, 6, true, 0x1234);
    table.store(keyOf(1, 0xbeef), 0, 5, -20, Bound::lower, 6, true, 7);
    EXPECT_EQ(at(1).toString(),
              "{ key = 000000000000beef, singular true, depth = 6, bound = lower, age = 2, score = -20, move = [7, 4660] }");
}

// Stores and probes from several threads at once: ThreadSanitizer must stay quiet,
// and every entry found must be one of the whole words written.
TEST_F(Table, ThreadSharedWithoutRaces) {
    auto work = [&](uint32_t seed) {
        uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
        Entry::Data found;
        for (int i = 0; i < 20000; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            const uint64_t key = keyOf(x & 255, uint32_t(x >> 40) | 1);
            if (table.probe(key, found)) {
                EXPECT_EQ(found.key, uint32_t(key >> 32));
            }
            table.store(key, 0, int(x & 1023), 0, Bound::exact, int(x & 63), false, Move(x & 0xFFF));
        }
    };
    std::thread a(work, 1), b(work, 2), c(work, 3);
    work(4);
    a.join();
    b.join();
    c.join();
}
