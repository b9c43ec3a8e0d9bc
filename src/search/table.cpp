// Operations of the transposition table: one definition for every caller.
#include "search/table.hpp"

#include <bit>
#include <cstdio>

#include "board/move.hpp"

namespace kovalt {

namespace {
constexpr const char* boundName[4] = {"none", "upper", "lower", "exact"};
constexpr uint16_t ageMask = 0x3FF;  // the info bits below the age
constexpr int ageShift = 10;
constexpr int fillSample = 1000;

int16_t narrow(int score) { return static_cast<int16_t>(score); }
}  // namespace

std::string Entry::Data::toString() const {
    char text[160];
    std::snprintf(text, sizeof text,
                  "{ key = %016x, singular %s, depth = %d, bound = %s, age = %d, score = %d, move = [%u, %u] }",
                  key, singular() ? "true" : "false", depth(), boundName[static_cast<int>(bound())], age(),
                  score, unsigned(move[0]), unsigned(move[1]));
    return text;
}

uint64_t TranspositionTable::sizeFor(uint64_t bytes) {
    return std::bit_floor((bytes < minBytes ? minBytes : bytes) / sizeof(Entry));
}

void TranspositionTable::resize(uint64_t bytes) {
    const uint64_t n = sizeFor(bytes);
    // The mask follows the entries only once they are there: a size refused leaves
    // both as they were.
    entry.resize(n + 2);
    mask = n - 1;
}

void TranspositionTable::restoreSize(uint64_t entries) {
    entry.resize(entries);
    mask = entries > 2 ? entries - 3 : 0;
}

void TranspositionTable::clear() {
    date = 0;
    entry.zero();
    date = 1;
}

void TranspositionTable::newSearch() {
    // The dates go round 1, 2, ..., 63, 1, ... with nothing rewritten: the replacement
    // reads an age as a distance back from the current date.
    date = date >= Entry::maxAge ? 1 : date + 1;
}

uint16_t TranspositionTable::keepValue(uint16_t info) const {
    if (info == 0) return 0;  // never written: the first to go
    const unsigned back = (unsigned(date) + Entry::maxAge - unsigned(info >> ageShift)) % Entry::maxAge;
    return static_cast<uint16_t>((Entry::maxAge - back) << ageShift | (info & ageMask));
}

bool TranspositionTable::probe(uint64_t key, Entry::Data& found) {
    if (entry.empty()) return false;
    const auto check = static_cast<uint32_t>(key >> 32);
    Entry* e = bucket(key);
    for (int i = 0; i < bucketSize; ++i, ++e) {
        if (e->key() != check) continue;
        found = e->load();
        found.info = static_cast<uint16_t>((found.info & ageMask) | date << ageShift);
        // Only the age changes: the first word is written back with the key and value
        // that were read with it.
        e->word[0].store(Entry::firstWord(found.key, found.info, found.value), std::memory_order_relaxed);
        return true;
    }
    return false;
}

void TranspositionTable::store(uint64_t key, int ply, int value, int eval, Bound bound, int depth,
                               bool singular, Move move) {
    if (entry.empty()) return;
    const auto check = static_cast<uint32_t>(key >> 32);
    const uint16_t info = Entry::pack(singular, bound, depth, date);
    const int16_t v = narrow(toTable(value, ply));
    const int16_t s = narrow(toTable(eval, ply));
    Entry* first = bucket(key);

    for (int i = 0; i < bucketSize; ++i) {
        Entry& e = first[i];
        if (e.key() != check) continue;
        Entry::Data d = e.load();
        if (d.move[0] != move) {
            d.move[1] = d.move[0];
            d.move[0] = move;
        }
        e.word[0].store(Entry::firstWord(check, info, v), std::memory_order_relaxed);
        e.word[1].store(Entry::secondWord(s, d.move[0], d.move[1]), std::memory_order_relaxed);
        return;
    }

    // Replace the entry least worth keeping; on equal values the lower index.
    Entry* victim = first;
    uint16_t lowest = keepValue(first->info());
    for (int i = 1; i < bucketSize; ++i)
        if (const uint16_t worth = keepValue(first[i].info()); worth < lowest) {
            victim = first + i;
            lowest = worth;
        }
    victim->word[0].store(Entry::firstWord(check, info, v), std::memory_order_relaxed);
    victim->word[1].store(Entry::secondWord(s, move, 0), std::memory_order_relaxed);
}

int TranspositionTable::hashfull() const {
    int used = 0;
    const size_t n = entry.size() < size_t(fillSample) ? entry.size() : size_t(fillSample);
    for (size_t i = 0; i < n; ++i) used += entry[i].info() != 0;
    return used;
}

}  // namespace kovalt
