#pragma once
// Layout of the transposition table shared by all search threads.
#include <cstdint>
#include <vector>

#include "board/types.hpp"

namespace kovalt {

// Kind of a stored score.
enum class Bound : uint8_t { none = 0, upper = 1, lower = 2, exact = 3 };

// One 16-byte record. info packs, from the lowest bit: singular flag (1 bit), bound
// (2 bits), depth (7 bits), age (6 bits); with the age on top, comparing two info words
// as numbers compares age, then depth, then bound, then the flag.
struct Entry {
    uint32_t key = 0;  // upper half of the position key; 0 when empty
    uint16_t info = 0;
    int16_t value = 0;
    int16_t score = 0;
    Move move[2] = {0, 0};

    static constexpr uint16_t pack(bool singular, Bound bound, int depth, int age) {
        return static_cast<uint16_t>((singular ? 1u : 0u) | (static_cast<unsigned>(bound) << 1) |
                                     ((static_cast<unsigned>(depth) & 127u) << 3) |
                                     ((static_cast<unsigned>(age) & 63u) << 10));
    }
    bool singular() const { return (info & 1u) != 0; }
    Bound bound() const { return static_cast<Bound>((info >> 1) & 3u); }
    int depth() const { return (info >> 3) & 127; }
    int age() const { return info >> 10; }
};
static_assert(sizeof(Entry) == 16, "a table entry is 16 bytes");

// The shared table: n + 2 entries (n a power of two) so that the three-entry bucket at
// the last index n - 1 is whole. No lock: entries are recognised by their check code.
struct TranspositionTable {
    std::vector<Entry> entry;
    uint64_t mask = 0;
    uint8_t date = 0;

    // First entry of the bucket of a key.
    const Entry* bucket(uint64_t key) const { return entry.data() + (key & mask); }

    // Starts loading the key's bucket so that the probe after the move finds it cached.
    void prefetch(uint64_t key) const {
        if (!entry.empty()) __builtin_prefetch(bucket(key), 0, 3);
    }
};

}  // namespace kovalt
