// Bulk perft speed: perft <depth> [FEN...]  (the start position when no FEN is given).
// Prints the leaf count, the seconds taken and the leaves per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "board/board.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: perft <depth> [FEN]\n", stderr);
        return 2;
    }
    const int depth = std::atoi(argv[1]);
    std::string fen;
    for (int i = 2; i < argc; ++i) {
        if (!fen.empty()) fen += ' ';
        fen += argv[i];
    }
    auto board = std::make_unique<kovalt::Board>();
    if (!fen.empty()) board->set(fen);
    const auto start = std::chrono::steady_clock::now();
    const uint64_t count = board->perft(depth, true, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("perft %d: %llu leaves, %.3f s, %.0f leaves/s\n", depth, static_cast<unsigned long long>(count),
                seconds, seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
    return 0;
}
