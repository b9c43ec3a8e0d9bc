#pragma once
// Test positions for the move picker: a few hand-picked ones and the positions met on
// random legal games (fixed seed) from each of them.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board_helpers.hpp"

namespace kovalt::testing {

inline const std::vector<std::string>& seedPositions() {
    static const std::vector<std::string> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "8/P1k5/K7/8/8/8/6p1/8 w - - 0 1",
        "4r1k1/8/4P3/8/8/8/8/4K3 w - - 0 1",           // pinned pawn may push to the 7th
        "4k3/8/8/8/8/4p3/8/4R1K1 b - - 0 1",           // the same for black
        "8/8/3p4/KPp4r/1R3p1k/8/4P1P1/8 w - c6 0 1",  // en passant along a pinned rank
        "4k3/8/8/8/8/5n2/8/4r1K1 w - - 0 1",           // double check
        "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",           // en passant as an evasion
        "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 2 4",
        "4k3/2p5/3p4/8/4N3/8/8/4R1K1 w - - 0 1",
    };
    return fens;
}

// The seed positions and every position of a few random games from each.
inline std::vector<std::string> pickerPositions(int games = 3, int plies = 24) {
    std::vector<std::string> result;
    auto board = std::make_unique<Board>();
    auto moves = std::make_unique<Moves>();
    std::mt19937 random(20261214);
    for (const auto& fen : seedPositions()) {
        result.push_back(fen);
        for (int g = 0; g < games; ++g) {
            board->set(fen);
            for (int p = 0; p < plies; ++p) {
                legalMoves(*board, *moves);
                if (moves->end == 0) break;
                const auto i = std::uniform_int_distribution<uint64_t>(0, moves->end - 1)(random);
                board->update(moves->item[i].move);
                result.push_back(board->toFen());
            }
        }
    }
    return result;
}

}  // namespace kovalt::testing
