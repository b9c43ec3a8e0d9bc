// Speed of the attack queries the search runs at every node: sliding attacks, the
// attacked-square test, pins and checkers, the own-king test and the check count.
// Usage: attacks [rounds]   Prints nanoseconds per call for each query.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"

using namespace kovalt;

namespace {

// Six fixed positions in FEN; every timing loop cycles through them, so each query runs over a mix
// of openings and middlegames.
const char* positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Times one call of f, which itself runs all `calls` queries and returns a value built from their
// results. Printing that value's low four bits keeps the results in use. The elapsed nanoseconds
// divided by `calls` give the per-call figure: 200000 rounds of 64 squares is 12,800,000 calls.
template <class F>
void measure(const char* name, long calls, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t sink = f();
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-20s %7.2f ns/call  (%llx)\n", name, ns / double(calls),
                static_cast<unsigned long long>(sink & 0xF));
}

}  // namespace

int main(int argc, char** argv) {
    const long rounds = argc > 1 ? std::atol(argv[1]) : 200000;
    std::vector<std::unique_ptr<Board>> boards;
    std::vector<std::vector<Move>> moves;
    for (const char* fen : positions) {
        boards.push_back(std::make_unique<Board>());
        boards.back()->set(fen);
        // A fresh list for each position; the moves generated from it are copied into plain
        // vectors so that the move tests below can iterate over them.
        Moves list;
        boards.back()->generateMoves(list);
        moves.emplace_back();
        for (uint64_t i = 0; i < list.end; ++i) moves.back().push_back(list.item[i].move);
    }
    const long n = long(boards.size());

    measure("rookAttack", rounds * 64, [&] {
        uint64_t sink = 0;
        for (long r = 0; r < rounds; ++r)
            for (int s = 0; s < 64; ++s) sink ^= Board::rookAttack(Square(s), boards[r % n]->occupancy());
        return sink;
    });
    measure("bishopAttack", rounds * 64, [&] {
        uint64_t sink = 0;
        for (long r = 0; r < rounds; ++r)
            for (int s = 0; s < 64; ++s)
                sink ^= Board::bishopAttack(Square(s), boards[r % n]->occupancy());
        return sink;
    });
    measure("isSquareAttacked", rounds * 64, [&] {
        uint64_t sink = 0;
        for (long r = 0; r < rounds; ++r) {
            const Board& b = *boards[r % n];
            // The side not to move; each square is tested for attack by its pieces (b.color[e])
            // against the full occupancy.
            const Color e = opponent(b.player);
            for (int s = 0; s < 64; ++s)
                sink += b.isSquareAttacked(Square(s), e, b.color[e], b.occupancy());
        }
        return sink;
    });
    // This query runs rounds * 16 passes, each over every position, so its call count is rounds *
    // 16 * n.
    measure("setPinsCheckers", rounds * 16 * n, [&] {
        uint64_t sink = 0;
        for (long r = 0; r < rounds * 16; ++r)
            for (long i = 0; i < n; ++i) {
                Bitboard checkers = 0, pins = 0;
                boards[i]->setPinsCheckers(checkers, pins);
                sink ^= checkers ^ pins;
            }
        return sink;
    });
    long total = 0;
    for (const auto& list : moves) total += long(list.size());
    // Moves summed over all positions: one pass of the move tests makes this many calls.
    const long perRound = total;
    // The move tests run rounds / 8 passes (integer division), hence rounds * perRound / 8 calls.
    measure("checkOwnKing", rounds * perRound / 8, [&] {
        uint64_t sink = 0;
        for (long r = 0; r < rounds / 8; ++r)
            for (long i = 0; i < n; ++i)
                for (const Move m : moves[i]) sink += boards[i]->checkOwnKing(m);
        return sink;
    });
    measure("giveCheck", rounds * perRound / 8, [&] {
        uint64_t sink = 0;
        for (long r = 0; r < rounds / 8; ++r)
            for (long i = 0; i < n; ++i)
                for (const Move m : moves[i]) sink += uint64_t(boards[i]->giveCheck(m));
        return sink;
    });
    return 0;
}
