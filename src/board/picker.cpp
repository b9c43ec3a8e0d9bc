// The staged move picker: hands out the moves of a position one at a time in the order
// the search should try them, generating lazily so that an early cut-off pays little.
#include <array>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/stages.hpp"

namespace kovalt {

namespace {

// Ordering values of tactical moves: victim first, then promotion, then a cheap mover,
// then a central target square.
constexpr int16_t vCapture[7] = {0, 256, 512, 768, 1024, 1280, 1536};  // by victim
constexpr int16_t vPromotion[7] = {0, 0, 48, 16, 32, 64, 0};           // by promotion
constexpr int16_t vPiece[7] = {0, 1, 2, 3, 4, 5, 6};                   // by mover

// Distance from the nearest corner: 0 on a1, 6 on d4, e4, d5 and e5.
constexpr std::array<int16_t, 64> center = [] {
    std::array<int16_t, 64> table{};
    for (int s = 0; s < 64; ++s) {
        const int f = s & 7, r = s >> 3;
        table[s] = static_cast<int16_t>((f < 7 - f ? f : 7 - f) + (r < 7 - r ? r : 7 - r));
    }
    return table;
}();

constexpr int16_t hashValue[2] = {10000, 9999};
constexpr int16_t killerValue[2] = {10, 9};
constexpr int16_t refutationValue = 8;
constexpr int16_t duplicate = -32768;   // a generated move that was handed out already
constexpr int badCapturePenalty = 17920;  // puts losing captures below every quiet move

// Highest value first; equal values keep their order, so ties follow generation order.
void insertionSort(MoveItem* first, MoveItem* last) {
    for (MoveItem* i = first + 1; i < last; ++i) {
        const MoveItem x = *i;
        MoveItem* j = i;
        for (; j > first && (j - 1)->value < x.value; --j) *j = *(j - 1);
        *j = x;
    }
}

int16_t tacticalValue(const Board& board, Move m) {
    return static_cast<int16_t>(vPromotion[movePromotion(m)] +
                                vCapture[toPiece(board.cpiece[moveTo(m)])] -
                                vPiece[toPiece(board.cpiece[moveFrom(m)])]);
}

}  // namespace

MoveItem& Moves::selectMove(const Board& board) {
    for (;;) {
        switch (stage) {
        case firstHash:
        case secondHash: {
            const int i = static_cast<int>(stage);
            stage = i == 0 ? secondHash : tactical;
            if (board.isLegal(hashMove[i])) {
                item[end++] = {hashMove[i], hashValue[i]};
                return item[index++];
            }
            continue;
        }

        case tactical: {
            stage = tacticalOnly ? rest : goodTactical;
            const uint64_t first = end;
            generateTactical(board, *this);
            for (uint64_t i = first; i < end; ++i) {
                const Move m = item[i].move;
                item[i].value = m == hashMove[0] || m == hashMove[1]
                                    ? duplicate
                                    : static_cast<int16_t>(tacticalValue(board, m) +
                                                           center[moveTo(m)]);
            }
            insertionSort(item + first, item + end);
            item[end] = {};
            continue;
        }

        case goodTactical: {
            if (index == end || item[index].value < 0) {
                stage = firstKiller;
                continue;
            }
            // Bring the first capture that does not lose material (or gives double check)
            // forward; the losing ones passed over wait until after the quiet moves.
            for (uint64_t i = index; i < end; ++i) {
                const Move m = item[i].move;
                if (board.see(m) >= 0 || board.giveCheck(m) == 2) {
                    const MoveItem x = item[i];
                    for (uint64_t j = i; j > index; --j) item[j] = item[j - 1];
                    item[index] = x;
                    break;
                }
                if (item[i].value >= 0)
                    item[i].value = static_cast<int16_t>(item[i].value - badCapturePenalty);
            }
            if (item[index].value >= 0) return item[index++];
            stage = firstKiller;
            continue;
        }

        case firstKiller:
        case secondKiller:
        case refutationMove: {
            const uint32_t s = stage;
            stage = s + 1;
            const Move m = s == refutationMove ? refutation : killer[s - firstKiller];
            if (m == 0 || m == hashMove[0] || m == hashMove[1]) continue;
            if (s == refutationMove && (m == killer[0] || m == killer[1])) continue;
            if (board.isTactical(m) || !board.isLegal(m)) continue;
            // Insert at index, so the list keeps the items in the order handed out.
            for (uint64_t j = end; j > index; --j) item[j] = item[j - 1];
            ++end;
            item[index] = {m, s == refutationMove ? refutationValue
                                                  : killerValue[s - firstKiller]};
            return item[index++];
        }

        case quiet: {
            stage = rest;
            const uint64_t first = end;
            generateQuiet(board, *this);
            for (uint64_t i = first; i < end; ++i) {
                const Move m = item[i].move;
                const Square to = moveTo(m);
                if (m == hashMove[0] || m == hashMove[1] || m == killer[0] ||
                    m == killer[1] || m == refutation) {
                    item[i].value = duplicate;
                    continue;
                }
                const CPiece c = board.cpiece[moveFrom(m)];
                const uint32_t g = history ? history->good[c][to] : 0;
                const uint32_t b = history ? history->bad[c][to] : 0;
                const int v = g + b == 0 ? -8192 : static_cast<int>(g * 16384 / (g + b)) - 16384;
                item[i].value = static_cast<int16_t>(v + center[to]);
            }
            insertionSort(item + index, item + end);
            item[end] = {};
            continue;
        }

        case evasions: {
            stage = rest;
            board.generateEvasions(*this);
            for (uint64_t i = 0; i < end; ++i) {
                const Move m = item[i].move;
                const Square to = moveTo(m);
                int16_t v;
                if (m == hashMove[0])
                    v = hashValue[0];
                else if (m == hashMove[1])
                    v = hashValue[1];
                else if (board.cpiece[to] != CPiece::none || movePromotion(m) != Piece::none) {
                    v = tacticalValue(board, m);
                    if (board.see(m) < 0 && board.giveCheck(m) <= 1)
                        v = static_cast<int16_t>(v - badCapturePenalty);
                } else {
                    const Piece mover = toPiece(board.cpiece[moveFrom(m)]);
                    v = mover == Piece::king ? int16_t(1) : static_cast<int16_t>(-vPiece[mover]);
                }
                item[i].value = v;
            }
            insertionSort(item, item + end);
            item[end] = {};
            continue;
        }

        default:  // rest
            // The sorts put every duplicate last: the first one ends the list.
            if (index >= end) {
                // Exhausted: keep handing out the closing zero item.
                index = end + 1;
                item[end] = {};
                return item[end];
            }
            if (item[index].value == duplicate) {
                item[index] = {};
                end = index;
            }
            return item[index++];
        }
    }
}

std::string Moves::toString() const {
    std::string text;
    text.reserve(end * 6);
    for (uint64_t i = 0; i < end && i < capacity; ++i) {
        text += toPan(item[i].move);
        text += ' ';
    }
    return text;
}

}  // namespace kovalt
