// Making and taking back moves on the Board.
#include <stdexcept>

#include "board/play.hpp"

namespace kovalt {

void play::stackFull() {
    throw std::length_error("board: no room for another move (4095 moves on top of the position)");
}

void Board::update(Move m, const TranspositionTable* table) {
    if (player == Color::white) play::update<Color::white>(*this, m, table);
    else play::update<Color::black>(*this, m, table);
}

void Board::restore(Move m) {
    // Nothing made since the position was set: there is nothing to take back, and the
    // record below the first does not exist.
    if (ply <= 0) [[unlikely]]
        return;
    if (player == Color::white) play::restore<Color::black>(*this, m);
    else play::restore<Color::white>(*this, m);
}

void Board::update(std::span<const Move> moves) {
    for (const Move m : moves) update(m, nullptr);
}

void Board::update(std::span<const std::atomic<Move>> moves) {
    for (const std::atomic<Move>& m : moves) update(m.load(std::memory_order_acquire), nullptr);
}

void Board::restore(std::span<const Move> moves) {
    for (auto m = moves.rbegin(); m != moves.rend(); ++m) restore(*m);
}

}  // namespace kovalt
