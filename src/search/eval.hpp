#pragma once
// The static evaluator of one search task: the weights derived from a weight vector (the
// built-in one unless the builder gives another), the per-ply incremental record, the
// attack maps of a full evaluation and the pawn-structure cache. One per task,
// heap-allocated (it is large); nothing in it is shared between threads.
#include <cstdint>

#include "board/board.hpp"
#include "search/value.hpp"
#include "search/weight.hpp"
#include "util/memory.hpp"

namespace kovalt {

// Every weight an evaluator reads, derived from one weight vector (eval_tables.cpp) and
// read-only afterwards. Eval inherits them so that the evaluation and the search name
// them directly: an evaluator built from another vector costs nothing on the hot path.
struct EvalWeights {
    explicit EvalWeights(const WeightVector& vector);

    Value material[7] = {};
    Value positional[7][64] = {};
    Value bishopPair, pieceAdvantage;
    Value pawnPush[6] = {};
    Value pieceWeights[7][12] = {};
    struct PawnWeight {
        Value bonus, scale;
        bool operator==(const PawnWeight&) const = default;
    } pawnTable[24] = {};
    Value shelter, storm, kingToPawns;
    Value rookOpenFile, rookHalfOpenFile, rookOwnPawnAhead, rookEnemyPawnAhead;
    Value bishopOwnPawns, bishopEnemyPawns, bishopOwnPromotion, bishopEnemyPromotion;
    Value tempo;

    bool operator==(const EvalWeights&) const = default;
};

class Eval : public EvalWeights {
public:
    // One per-ply record: everything that changes additively with the moves.
    struct Stack {
        Bitboard kingZone[2];  // by Color: the king-step mask of the king's square
        Value score[2];        // by Color: material, piece squares, pair and advantage
        int32_t pieces[2];     // by Color: men other than pawns, king included
        int32_t signature[2];  // by Color: piece counts, 4 bits per kind from bit 4
        int32_t rankSum, fileSum, pawnCount, stage;
    };

    // One slot of the pawn-structure cache.
    struct Entry {
        uint32_t key = 0;  // upper half of the pawn key
        Value value;       // white's pawn structure minus black's
    };

    // Game-stage weight of each kind, by Piece.
    static constexpr int stageValue[7] = {0, 0, 3, 3, 5, 10, 0};
    static constexpr int maxPly = 128;  // records in `stack`
    // Material pairs (either order) that are scored as a near draw.
    static constexpr uint32_t drawishTable[20][2] = {
        {0x200, 0x0},          {0x1100, 0x100},      {0x1100, 0x1000},     {0x2000, 0x100},
        {0x2000, 0x1000},      {0x200, 0x100},       {0x200, 0x1000},      {0x10000, 0x10000},
        {0x10000, 0x1000},     {0x10000, 0x100},     {0x11000, 0x10000},   {0x10100, 0x10000},
        {0x100000, 0x100000},  {0x100000, 0x20000},  {0x100000, 0x11000},  {0x100000, 0x10100},
        {0x100000, 0x2000},    {0x100000, 0x200},    {0x100100, 0x100000}, {0x101000, 0x100000}};

    // The pawn cache never grows beyond this many entries, whatever the table size:
    // one per task, a larger one costs more memory than it saves time.
    static constexpr uint64_t maxCacheEntries = uint64_t(1) << 20;
    static constexpr uint64_t cacheEntryBytes = 384;  // table bytes per pawn-cache entry

    // Weights derived from the vector; pawn cache sized from the transposition table's
    // entry count.
    explicit Eval(uint64_t tableEntries, const WeightVector& vector = weights);
    // The state of a new evaluator for a table of that many entries, its weights kept:
    // the cache sized for the table and zeroed, no record in use. Takes no memory
    // while the cache already has that size.
    void renew(uint64_t tableEntries);
    // Resizes the pawn cache for a table of that many bytes and zeroes it.
    void resizeCache(uint64_t bytes);
    // The pawn cache given n entries, those below the smaller size kept and the others
    // empty: std::bad_alloc when the memory cannot be had, the cache then unchanged. A
    // smaller cache gives its pages back at once and needs no memory, so going back
    // to the size before always works.
    void setCacheSize(uint64_t n);
    uint64_t cacheSize() const { return cache.size(); }
    // Zeroes every pawn-cache entry.
    void clearCache();
    // The cache length for a table of that many bytes: a power of two, 1 to maxCacheEntries.
    static uint64_t cacheLength(uint64_t bytes);
    // The same for a table of that many entries.
    static uint64_t cacheLengthForEntries(uint64_t tableEntries);

    // Record 0 from the board, ply = 0.
    void set(const Board& board);
    // After board.update(move) of a real move: pushes the record of the new position.
    void update(const Board& board, Move move);
    // The static evaluation in centipawns from the side to move's view. The window only
    // decides whether the full evaluation runs.
    int operator()(const Board& board, int alpha, int beta);

    const Stack& current() const { return stack[ply]; }

    // The maps of a full evaluation (also used by the tests).
    void setPromotionSquares(const Board& board);
    void buildMaps(const Board& board);
    template <Piece P>
    void setCoverage(const Board& board, Color c);
    // One kind's feature sum for one side, pawn to queen; the maps must be built.
    template <Piece P>
    Value influence(const Board& board, Color c) const;

    // The class 0..23 of c's pawn on t (passage + structure + 12 when doubled).
    static int pawnClass(const Board& board, Color c, Square t);
    // The structure term of one side's pawns (and the kings), uncached.
    Value pawnStructure(const Board& board, Color c) const;
    // The cached white-minus-black pawn structure of the board.
    Value probePawns(const Board& board);

    // Pawn-cache statistics, for the benchmark.
    uint64_t cacheProbes = 0, cacheHits = 0;
    const PageArray<Entry>& pawnCache() const { return cache; }

    Stack stack[maxPly] = {};
    int32_t ply = 0;  // the search decrements it after Board::restore

    // --- scratch maps of one evaluation --------------------------------------------
    Bitboard attack[64] = {};          // by Square: what the man there attacks
    Bitboard attacksBy[13] = {};       // by CPiece
    Bitboard lesserAttacks[13] = {};   // by CPiece: attacked by that side's cheaper men
    Bitboard targets[7] = {};          // by Piece: occupied squares worth attacking
    Bitboard attackedBy[2] = {};       // by Color
    Bitboard promotionSquares[2] = {}; // by Color
    Bitboard pinned = 0;               // men of either side pinned to their king

private:
    // The pawn-structure cache, a power of two long, in pages of its own: it grows and
    // shrinks in place, without a second block beside it.
    PageArray<Entry> cache;

    static Value reach(const Value* w, Bitboard a, Bitboard own, Bitboard enemy, Bitboard empty,
                       Bitboard enemyAtt, Bitboard enemyZone);
    Value kingSquares(const Board& board, Color c) const;
    Value rookFiles(const Board& board, Color c) const;
    Value bishopColours(const Board& board, Color c) const;
    bool endgameRule(const Board& board, int64_t r, int64_t sign, int64_t& result) const;
};

}  // namespace kovalt
