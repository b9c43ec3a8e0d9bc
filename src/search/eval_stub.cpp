// Placeholder bodies until the evaluation lands.
#include "search/eval.hpp"

#include <algorithm>
#include <bit>

namespace kovalt {
Eval::Eval(uint64_t tableEntries) { resizeCache(tableEntries * 16); }
// Fits as many entries as the bytes allow, clamped between one and maxCacheEntries, then rounds
// down to a power of two so that a key masked with size minus one picks a slot; for example, 100
// becomes 64.
uint64_t Eval::cacheLength(uint64_t bytes) {
    uint64_t n = bytes / cacheEntryBytes;
    if (n < 1) n = 1;
    if (n > maxCacheEntries) n = maxCacheEntries;
    return std::bit_floor(n);
}
void Eval::resizeCache(uint64_t bytes) { cache.assign(cacheLength(bytes), Entry{}); }
void Eval::clearCache() { std::fill(cache.begin(), cache.end(), Entry{}); }
void Eval::set(const Board&) { ply = 0; }
// Copies the current record one ply up unchanged, so the next ply reads the same values as before
// the move.
void Eval::update(const Board&, Move) { stack[ply + 1] = stack[ply]; ++ply; }
int Eval::operator()(const Board&, int, int) { return 0; }
Value Eval::pawnStructure(const Board&, Color) const { return {}; }
Value Eval::probePawns(const Board&) { return {}; }
}  // namespace kovalt
