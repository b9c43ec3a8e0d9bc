// The read-only start-up tables: Zobrist keys, per-square masks, rank attacks and the
// empty-board move table. Every table is computed by the compiler and placed in
// read-only data (constinit), so all of them hold their final values before the first
// instruction of the program runs: no static-initialisation order can see them empty,
// and there is nothing to call at start-up.
#include <array>
#include <cstdint>

#include "board/board.hpp"

namespace kovalt {

namespace {

// The 32-bit Mersenne Twister MT19937 with its published parameters.
class Mt19937 {
public:
    // Seeds the state by the standard recurrence; index stays at n, so the first draw runs twist
    // before reading any word.
    constexpr explicit Mt19937(uint32_t seed) {
        state[0] = seed;
        for (uint32_t i = 1; i < n; ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    }

    constexpr uint32_t operator()() {
        // Refills all 624 words at once when they are used up; the shifts and masks after it
        // temper the raw word before it is returned.
        if (index >= n) twist();
        uint32_t y = state[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr uint32_t n = 624, m = 397;

    constexpr void twist() {
        for (uint32_t i = 0; i < n; ++i) {
            // The top bit of one word joined to the low 31 bits of the next; the modulo wraps the
            // last words onto the start of the state.
            const uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % n] & 0x7fffffffu);
            state[i] = state[(i + m) % n] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0u);
        }
        index = 0;
    }

    uint32_t state[n] = {};
    uint32_t index = n;
};

// Entries never drawn stay zero: square[0] (empty square), castling[0] (no rights), and every en
// passant entry outside ranks 3 and 6, including index 65 for Square::none.
struct Keys {
    std::array<std::array<Key, 64>, 13> square{};
    std::array<Key, 16> castling{};
    std::array<Key, 66> enpassant{};
    std::array<Key, 2> color{};
};

// A key is two outputs, the first one the upper half; the all-ones value is redrawn.
constexpr Key drawKey(Mt19937& random) {
    for (;;) {
        const Key upper = random();
        // The first output is widened to Key before the shift, so it fills bits 32 to 63 and the
        // second output fills bits 0 to 31.
        const Key k = upper << 32 | random();
        if (k != ~Key(0)) return k;
    }
}

constexpr Keys drawKeys() {
    // The keys depend only on the fixed seed and the order of the draws below, so adding or moving
    // a loop changes every later key.
    Keys keys;
    Mt19937 random(19937);
    for (int cp = 1; cp < 13; ++cp)
        for (int s = 0; s < 64; ++s) keys.square[cp][s] = drawKey(random);
    for (int c = 1; c < 16; ++c) keys.castling[c] = drawKey(random);
    for (int s = Square::a3; s <= Square::h3; ++s) keys.enpassant[s] = drawKey(random);
    for (int s = Square::a6; s <= Square::h6; ++s) keys.enpassant[s] = drawKey(random);
    keys.color[Color::white] = drawKey(random);
    keys.color[Color::black] = drawKey(random);
    return keys;
}

constexpr Keys keys = drawKeys();

constexpr int absolute(int x) { return x < 0 ? -x : x; }

// The step between neighbouring squares of the line s and t share, 0 when none.
constexpr uint8_t lineStep(int s, int t) {
    if (s == t) return 0;
    const int rs = s >> 3, fs = s & 7, rt = t >> 3, ft = t & 7;
    if (rs == rt) return 1;
    if (fs == ft) return 8;
    // Equal rank minus file puts both squares on a rising diagonal, and equal sum on a falling
    // one. For example, a1 (0) and c3 (18) give 0 - 0 == 2 - 2, so 9; h1 (7) and g2 (14) give 0 +
    // 7 == 1 + 6, so 7.
    if (rs - fs == rt - ft) return 9;
    if (rs + fs == rt + ft) return 7;
    return 0;
}

constexpr Bitboard stepMask(int s, const int (&steps)[8][2]) {
    Bitboard b = 0;
    for (const auto& step : steps) {
        const int f = (s & 7) + step[0], r = (s >> 3) + step[1];
        // Steps that leave the board are dropped, so edge squares get fewer targets, for example
        // two knight targets from a1.
        if (f >= 0 && f < 8 && r >= 0 && r < 8) b |= bit(r * 8 + f);
    }
    return b;
}

constexpr int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                   {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1},
                                 {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr std::array<Board::Mask, 64> buildMasks() {
    std::array<Board::Mask, 64> masks{};
    for (int s = 0; s < 64; ++s) {
        Board::Mask& m = masks[s];
        const int r = s >> 3, f = s & 7;
        m.bit = bit(s);
        for (int t = 0; t < 64; ++t) {
            const int rt = t >> 3, ft = t & 7;
            const uint8_t d = lineStep(s, t);
            m.direction[t] = d;
            if (d == 9) m.diagonal |= bit(t);
            if (d == 7) m.antidiagonal |= bit(t);
            if (d == 8) m.file |= bit(t);
            if (d != 0) {
                const int low = s < t ? s : t, high = s < t ? t : s;
                // Only squares strictly between s and t: from e1 (4) to h1 (7) with step 1 this
                // marks f1 and g1, which is the span the castling test checks.
                for (int x = low + d; x < high; x += d) m.between[t] |= bit(x);
            }
            const bool inner = rt >= 1 && rt <= 6;  // ranks 2 to 7
            const bool adjacent = absolute(ft - f) == 1;
            // openFile holds the squares on the same file ahead of s, but only on ranks 2 to 7;
            // passedPawn holds the same span on the neighbouring files, and support for the other
            // colour is that same set.
            if (inner && ft == f && rt > r) m.openFile[Color::white] |= bit(t);
            if (inner && ft == f && rt < r) m.openFile[Color::black] |= bit(t);
            if (inner && adjacent && rt > r) {
                m.passedPawn[Color::white] |= bit(t);
                m.support[Color::black] |= bit(t);
            }
            if (inner && adjacent && rt < r) {
                m.passedPawn[Color::black] |= bit(t);
                m.support[Color::white] |= bit(t);
            }
            if (adjacent && (inner || (r == 0 && rt == 0))) m.isolatedPawn |= bit(t);
            // Only for a square on rank 4 or 5: the two squares beside it on its own rank.
            if ((r == 3 || r == 4) && rt == r && adjacent) m.enpassant |= bit(t);
        }
        if (r < 7) {
            // The file tests keep a capture on the a-file or the h-file from wrapping onto the far
            // side of the next rank.
            if (f > 0) m.pawnAttack[Color::white] |= bit(s + 7);
            if (f < 7) m.pawnAttack[Color::white] |= bit(s + 9);
            m.push[Color::white] = bit(s + 8);
        }
        if (r > 0) {
            if (f > 0) m.pawnAttack[Color::black] |= bit(s - 9);
            if (f < 7) m.pawnAttack[Color::black] |= bit(s - 7);
            m.push[Color::black] = bit(s - 8);
        }
        m.knight = stepMask(s, knightSteps);
        m.king = stepMask(s, kingSteps);
        switch (s) {
            // With the right bits 1, 2, 4 and 8, each value keeps all rights except the ones this
            // square's king or rook takes part in: 13 drops 2 (white queen side), 12 drops 1 and
            // 2, 3 drops 4 and 8.
            case Square::a1: m.castling = 13; break;
            case Square::e1: m.castling = 12; break;
            case Square::h1: m.castling = 14; break;
            case Square::a8: m.castling = 7; break;
            case Square::e8: m.castling = 3; break;
            case Square::h8: m.castling = 11; break;
            default: m.castling = 15; break;
        }
    }
    return masks;
}

constexpr std::array<uint8_t, 512> buildRanks() {
    std::array<uint8_t, 512> table{};
    for (int o = 0; o < 64; ++o) {
        // o gives the occupancy of files b to g only; a blocker on the a-file or h-file never
        // stops anything, so those files need no bit. Index o * 8 + f: with d (f = 3) and o = 16
        // (f-file occupied), the table holds a, b, c, e and f, that is 55.
        const int occupied = o << 1;  // files b to g
        for (int f = 0; f < 8; ++f) {
            int files = 0;
            for (int x = f + 1; x < 8; ++x) {
                files |= 1 << x;
                if (occupied & (1 << x)) break;
            }
            for (int x = f - 1; x >= 0; --x) {
                files |= 1 << x;
                if (occupied & (1 << x)) break;
            }
            table[o * 8 + f] = uint8_t(files);
        }
    }
    return table;
}

constexpr std::array<std::array<bool, 4096>, 7> buildLegal(
    const std::array<Board::Mask, 64>& masks) {
    std::array<std::array<bool, 4096>, 7> table{};
    for (int from = 0; from < 64; ++from) {
        const Board::Mask& m = masks[from];
        const int r = from >> 3;
        // The rank mask includes the from-square itself, so it is removed here; the line masks
        // from buildMasks already leave it out.
        const Bitboard rankLine = (Bitboard(0xFF) << (r * 8)) & ~m.bit;
        Bitboard targets[7] = {};
        if (r >= 1 && r <= 6) {
            // Pawn targets are taken from white's side only: a push, two captures, and a double
            // step from rank 2.
            targets[Piece::pawn] = m.push[Color::white] | m.pawnAttack[Color::white];
            if (r == 1) targets[Piece::pawn] |= bit(from + 16);
        }
        targets[Piece::knight] = m.knight;
        targets[Piece::bishop] = m.diagonal | m.antidiagonal;
        targets[Piece::rook] = m.file | rankLine;
        targets[Piece::queen] = targets[Piece::bishop] | targets[Piece::rook];
        targets[Piece::king] = m.king;
        if (from == Square::e1) targets[Piece::king] |= bit(Square::g1) | bit(Square::c1);
        for (int p = 1; p < 7; ++p)
            for (Bitboard b = targets[p]; b; b &= b - 1)
                table[p][from + 64 * std::countr_zero(b)] = true;
    }
    return table;
}

constexpr std::array<Board::Mask, 64> masks = buildMasks();

}  // namespace

namespace key {
constinit const std::array<std::array<Key, 64>, 13> square = keys.square;
constinit const std::array<Key, 16> castling = keys.castling;
constinit const std::array<Key, 66> enpassant = keys.enpassant;
constinit const std::array<Key, 2> color = keys.color;
// Holds both colour keys at once, so xoring it into a value that has one of them swaps it for the
// other.
constinit const Key play = keys.color[Color::white] ^ keys.color[Color::black];
}  // namespace key

constinit const std::array<Board::Mask, 64> Board::mask = masks;
constinit const std::array<uint8_t, 512> Board::ranks = buildRanks();
constinit const std::array<std::array<bool, 4096>, 7> Board::legal = buildLegal(masks);

}  // namespace kovalt
