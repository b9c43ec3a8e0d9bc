#pragma once
// The transposition table shared by all search threads, without locks.
#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "board/types.hpp"
#include "util/memory.hpp"
#include "util/score.hpp"

namespace kovalt {

// Kind of a stored score.
enum class Bound : uint8_t { none = 0, upper = 1, lower = 2, exact = 3 };

// A 64-bit word that every thread reads and writes with relaxed atomic accesses. It is
// a plain word in memory, so that a block of zero bytes is a table of empty entries.
struct SharedWord {
    alignas(std::atomic_ref<uint64_t>::required_alignment) mutable uint64_t bits;

    uint64_t load(std::memory_order order = std::memory_order_relaxed) const {
        return std::atomic_ref<uint64_t>(bits).load(order);
    }
    void store(uint64_t value, std::memory_order order = std::memory_order_relaxed) {
        std::atomic_ref<uint64_t>(bits).store(value, order);
    }
    uint64_t fetch_and(uint64_t value, std::memory_order order = std::memory_order_relaxed) {
        return std::atomic_ref<uint64_t>(bits).fetch_and(value, order);
    }
};

// One 16-byte record, held as two shared words: word 0 = check code | info << 32 | value << 48,
// word 1 = score | move[0] << 16 | move[1] << 32. A reader may meet the two words of
// two different stores; the check code is the only validation, and the moves read
// from an entry are only ordering hints that the move picker tests for legality.
struct Entry {
    // The fields of an entry, unpacked. info packs, from the lowest bit: singular flag
    // (1 bit), bound (2 bits), depth (7 bits), age (6 bits: the date of the search
    // that last stored or found it, 1 to 63; 0 only in an empty entry). Below the age,
    // comparing two info words as numbers compares depth, then bound, then the flag.
    struct Data {
        uint32_t key = 0;  // upper half of the position key; 0 when empty
        uint16_t info = 0;
        int16_t value = 0;
        int16_t score = 0;
        Move move[2] = {0, 0};

        bool singular() const { return (info & 1u) != 0; }
        Bound bound() const { return static_cast<Bound>((info >> 1) & 3u); }
        int depth() const { return (info >> 3) & 127; }
        int age() const { return info >> 10; }
        std::string toString() const;
    };

    static constexpr int maxDepth = 127;
    static constexpr int maxAge = 63;

    // The depth is clamped to 0..127 so that it can never spill into the age bits.
    static constexpr uint16_t pack(bool singular, Bound bound, int depth, int age) {
        const int d = depth < 0 ? 0 : depth > maxDepth ? maxDepth : depth;
        return static_cast<uint16_t>((singular ? 1u : 0u) | (static_cast<unsigned>(bound) << 1) |
                                     (static_cast<unsigned>(d) << 3) |
                                     ((static_cast<unsigned>(age) & unsigned(maxAge)) << 10));
    }

    SharedWord word[2] = {};

    uint32_t key() const { return static_cast<uint32_t>(word[0].load(std::memory_order_relaxed)); }
    uint16_t info() const {
        return static_cast<uint16_t>(word[0].load(std::memory_order_relaxed) >> 32);
    }
    Data load() const {
        const uint64_t w0 = word[0].load(std::memory_order_relaxed);
        const uint64_t w1 = word[1].load(std::memory_order_relaxed);
        Data d;
        d.key = static_cast<uint32_t>(w0);
        d.info = static_cast<uint16_t>(w0 >> 32);
        d.value = static_cast<int16_t>(static_cast<uint16_t>(w0 >> 48));
        d.score = static_cast<int16_t>(static_cast<uint16_t>(w1));
        d.move[0] = static_cast<Move>(w1 >> 16);
        d.move[1] = static_cast<Move>(w1 >> 32);
        return d;
    }
    static uint64_t firstWord(uint32_t key, uint16_t info, int16_t value) {
        return uint64_t(key) | uint64_t(info) << 32 | uint64_t(static_cast<uint16_t>(value)) << 48;
    }
    static uint64_t secondWord(int16_t score, Move m0, Move m1) {
        return uint64_t(static_cast<uint16_t>(score)) | uint64_t(m0) << 16 | uint64_t(m1) << 32;
    }
    void store(const Data& d) {
        word[0].store(firstWord(d.key, d.info, d.value), std::memory_order_relaxed);
        word[1].store(secondWord(d.score, d.move[0], d.move[1]), std::memory_order_relaxed);
    }
};
static_assert(sizeof(Entry) == 16, "a table entry is 16 bytes");
static_assert(std::is_trivially_copyable_v<Entry>, "zero bytes are an empty entry");

// The shared table: n + 2 entries (n a power of two) so that the three-entry bucket at
// the last index n - 1 is whole. No lock: entries are recognised by their check code.
// resize, clear and newSearch run only while no search thread exists. The entries live
// in pages from the system: resize and clear write every page they add or empty before
// they return, so that no search pays for the first touch of the table's memory, and
// a smaller table gives the rest back.
struct TranspositionTable {
    static constexpr int bucketSize = 3;
    static constexpr uint64_t minBytes = uint64_t(1) << 20;

    PageArray<Entry> entry;
    uint64_t mask = 0;
    uint8_t date = 0;

    // First entry of the bucket of a key.
    const Entry* bucket(uint64_t key) const { return entry.data() + (key & mask); }
    Entry* bucket(uint64_t key) { return entry.data() + (key & mask); }

    // Starts loading the key's bucket so that the probe after the move finds it cached.
    void prefetch(uint64_t key) const {
        if (!entry.empty()) __builtin_prefetch(bucket(key), 0, 3);
    }

    // n = the largest power of two not above bytes / 16 (bytes raised to 1 MB).
    static uint64_t sizeFor(uint64_t bytes);
    // n + 2 entries; the entries kept, new ones zero, every page of a larger table
    // written before it returns; a smaller one gives its pages back.
    void resize(uint64_t bytes);
    // Back to a count of entries the table had before (0: none), from a larger size
    // taken since: it shrinks, which needs no memory, and keeps what it holds.
    void restoreSize(uint64_t entries);
    // Every entry zero (a large table by several threads), then date 1.
    void clear();
    // The date of a new search: 1 to 63, then 1 again. Nothing is rewritten when the
    // dates go round, whatever the table's size.
    void newSearch();
    // How much an entry with this info word is worth keeping: empty entries least,
    // then entries of older searches (the age read as a distance back from the current
    // date, round the cycle of dates), then shallower ones.
    uint16_t keepValue(uint16_t info) const;
    // The entry of a key, its age refreshed; false on a miss. The scores are left as
    // stored: fromTable converts them to a node's ply.
    bool probe(uint64_t key, Entry::Data& found);
    // Writes the key's bucket: the key's own entry, else the one with the smallest info.
    void store(uint64_t key, int ply, int value, int eval, Bound bound, int depth, bool singular,
               Move move);
    // Per mille of the first 1000 entries in use.
    int hashfull() const;

    // Mate scores count from the stored node in the table, from the root in the search.
    static int toTable(int score, int ply) {
        return score >= mateBound ? score + ply : score <= -mateBound ? score - ply : score;
    }
    static int fromTable(int score, int ply) {
        return score >= mateBound ? score - ply : score <= -mateBound ? score + ply : score;
    }
};

}  // namespace kovalt
