// Speed of the staged move picker and of the exchange evaluation over positions from
// random games: whole lists drawn, lists cut after the tactical moves, and SEE calls.
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"

using namespace kovalt;

namespace {

// 4 seeds × 50 random games × at most 30 plies gives at most 6000 positions. Seed 1 makes the list
// the same on every run.
std::vector<std::string> positions() {
    const char* seeds[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    std::vector<std::string> out;
    auto board = std::make_unique<Board>();
    auto moves = std::make_unique<Moves>();
    std::mt19937 random(1);
    for (const char* fen : seeds)
        for (int g = 0; g < 50; ++g) {
            board->set(fen);
            for (int p = 0; p < 30; ++p) {
                // Empties the list before it is filled again. Evasions are generated when the side
                // to move is in check.
                moves->index = moves->end = 0;
                if (board->inCheck()) board->generateEvasions(*moves);
                else board->generateMoves(*moves);
                // A position with no moves generated ends that game early.
                if (moves->end == 0) break;
                board->update(moves->item[random() % moves->end].move);
                out.push_back(board->toFen());
            }
        }
    return out;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main() {
    const auto fens = positions();
    std::vector<std::unique_ptr<Board>> boards;
    for (const auto& fen : fens) {
        boards.push_back(std::make_unique<Board>());
        boards.back()->set(fen);
    }
    // Zero-initialised and shared by every list drawn in main, so the main lists all order moves
    // from the same table.
    History history{};
    auto moves = std::make_unique<Moves>();
    const int rounds = 200;

    auto drawAll = [&](bool tacticalOnly, bool stopAtQuiet) {
        uint64_t handed = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r)
            for (const auto& b : boards) {
                Moves& m = *moves;
                if (tacticalOnly) m.startCaptures(b->inCheck());
                else m.startMain(b->inCheck(), Moves::noMoves, Moves::noMoves, 0, &history);
                for (;;) {
                    const MoveItem& x = m.selectMove(*b);
                    if (x.move == 0) break;
                    ++handed;
                    // Stops once the picker is past the good tactical stage, except in the evasion
                    // stage. The first later move has already been counted in handed.
                    if (stopAtQuiet && m.stage > Moves::goodTactical && m.stage != Moves::evasions) break;
                }
            }
        const double t = seconds(std::chrono::steady_clock::now() - start);
        // Rounds × positions lists, so each printed figure is an average per list.
        const double lists = double(rounds) * double(boards.size());
        std::printf("  %-28s %8.1f ns per list, %6.2f moves per list\n",
                    tacticalOnly ? "tactical only" : stopAtQuiet ? "until the first quiet move" : "whole list",
                    t * 1e9 / lists, double(handed) / lists);
    };

    std::printf("%zu positions, %d rounds\n", boards.size(), rounds);
    drawAll(false, false);
    drawAll(false, true);
    drawAll(true, false);

    // Exchange evaluation of every capture.
    std::vector<std::pair<const Board*, Move>> captures;
    // Takes each generated move whose target square holds a piece. An en passant capture lands on
    // an empty square and is left out.
    for (const auto& b : boards) {
        moves->index = moves->end = 0;
        if (b->inCheck()) b->generateEvasions(*moves);
        else b->generateMoves(*moves);
        for (uint64_t i = 0; i < moves->end; ++i)
            if (b->cpiece[moveTo(moves->item[i].move)] != CPiece::none)
                captures.emplace_back(b.get(), moves->item[i].move);
    }
    // The SEE results are summed and printed as a checksum, so the calls have an observable
    // result.
    long sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const auto& [b, m] : captures) sum += b->see(m);
    const double t = seconds(std::chrono::steady_clock::now() - start);
    std::printf("  %-28s %8.1f ns per call (%zu captures, checksum %ld)\n", "see", 
                t * 1e9 / (double(rounds) * double(captures.size())), captures.size(), sum);
    return 0;
}
