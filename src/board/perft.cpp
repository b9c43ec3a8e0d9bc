// Perft: counting the leaves of the legal move tree.
#include <cinttypes>
#include <cstdio>

#include "board/play.hpp"

namespace kovalt {

namespace {

// depth >= 1. With bulk counting the last layer is the move count of the depth-1 nodes
// instead of making and taking back each of their moves.
template <Color P, bool Bulk>
uint64_t leaves(Board& board, int depth) {
    if (Bulk && depth == 1) return play::countLegal<P>(board);
    Move list[Moves::capacity];
    play::Writer<Move> writer{list};
    play::generateLegal<P>(board, writer);
    if (depth == 1) {
        for (const Move* m = list; m != writer.out; ++m) {
            play::update<P>(board, *m, nullptr);
            play::restore<P>(board, *m);
        }
        return static_cast<uint64_t>(writer.out - list);
    }
    uint64_t total = 0;
    for (const Move* m = list; m != writer.out; ++m) {
        play::update<P>(board, *m, nullptr);
        total += leaves<opponent(P), Bulk>(board, depth - 1);
        play::restore<P>(board, *m);
    }
    return total;
}

template <Color P>
uint64_t leaves(Board& board, int depth, bool bulk) {
    return bulk ? leaves<P, true>(board, depth) : leaves<P, false>(board, depth);
}

}  // namespace

uint64_t Board::perft(int depth, bool bulk, bool div) {
    if (depth < 1) return 1;
    Move list[Moves::capacity];
    play::Writer<Move> writer{list};
    const bool white = player == Color::white;
    if (white) play::generateLegal<Color::white>(*this, writer);
    else play::generateLegal<Color::black>(*this, writer);

    uint64_t total = 0;
    for (const Move* m = list; m != writer.out; ++m) {
        update(*m, nullptr);
        uint64_t count = 1;
        if (depth >= 2)
            count = white ? leaves<Color::black>(*this, depth - 1, bulk) : leaves<Color::white>(*this, depth - 1, bulk);
        restore(*m);
        if (div) std::printf("%5s %16" PRIu64 "\n", toSan(*m, *this).c_str(), count);
        total += count;
    }
    return total;
}

}  // namespace kovalt
