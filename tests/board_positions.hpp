#pragma once
// A varied set of positions for the move tests: castling both ways, en passant (pinned,
// discovered check, evasion), every promotion, pins, double checks and ambiguous
// knights, rooks and queens.
#include <string_view>

namespace kovalt::testing {

inline constexpr std::string_view variedPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/5bk1/8/2Pp4/8/1K6/8/8 w - d6 0 1",            // en passant discovers the bishop
    "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",           // en passant gives check
    "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",               // en passant would empty the king's rank
    "7k/8/8/8/3pP3/8/8/B6K b - e3 0 1",              // capturer pinned on a diagonal
    "8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1",             // en passant opens a rank: discovered check
    "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",             // en passant as the evasion of a pawn check
    "5k2/8/8/8/8/8/8/4K2R w K - 0 1",                // O-O+
    "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1",                // O-O-O+
    "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
    "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",
    "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1",             // promote out of check
    "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1",
    "4k3/1P6/8/8/8/8/K7/8 w - - 0 1",
    "8/P1k5/K7/8/8/8/8/8 w - - 0 1",
    "1k6/4P3/8/8/8/8/8/K7 w - - 0 1",                // e8=Q+
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",       // promotions with captures, both sides
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1",
    "4k3/8/8/8/8/8/4r3/r3K3 w - - 0 1",              // double check
    "4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1",             // rook pinned on its file
    "4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1",              // pinned knight
    "4k3/8/8/8/8/8/8/r2BK3 w - - 0 1",               // bishop pinned on a rank
    "k7/8/1K6/8/8/8/8/7R w - - 0 1",                 // Rh8#
    "7k/8/8/8/8/5N2/8/1N2K3 w - - 0 1",              // Nbd2
    "7k/8/8/8/8/R7/8/R3K3 w - - 0 1",                // R1a2
    "6k1/8/8/8/8/Q1Q5/8/Q3K3 w - - 0 1",              // Qa1b2
    "k7/8/8/8/3N4/8/3N1N2/4K3 w - - 0 1",            // knights on one file and one rank
    "4k3/8/8/2N1N3/8/2N1N3/8/4K3 w - - 0 1",
    "4k3/8/3p4/2P1P3/8/8/8/4K3 b - - 0 1",           // two pawns can take
    "K1k5/8/P7/8/8/8/8/8 w - - 0 1",
    "8/k1P5/8/1K6/8/8/8/8 w - - 0 1",
    "rnb2k1r/pp1Pbppp/2p5/q7/2B5/8/PPPQNnPP/RNB1K2R w KQ - 3 9",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
};

}  // namespace kovalt::testing
