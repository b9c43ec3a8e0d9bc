/*
 * Runs a table of perft positions through the move generator: each entry's FEN is set on one
 * reused board, read back, counted to its depth, then mirrored and counted again. Any mismatch
 * goes to fail, which prints the entry and what came out and aborts the process, so a run either
 * passes every entry or stops at the first failure.
 */
#include "board/selftest.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "board/board.hpp"

namespace kovalt {

namespace {

// Each entry gives a label, a FEN, a depth and the leaf count expected at that depth; FENs may
// omit the move counters, as entries 2 and 3 do.
constexpr TestBoard entries[] = {
    {"1. Initial position ", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"2. Quillomb", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5, 193690690},
    {"3.", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 7, 178633661},
    {"4.", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6, 706045033},
    {"5.", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194},
    {"6.", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 6, 6923051137},
    {"7.", "8/5bk1/8/2Pp4/8/1K6/8/8 w - d6 0 1", 6, 824064},
    {"8. Enpassant capture gives check", "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
    {"9. Short castling gives check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
    {"10. Long castling gives check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
    {"11. Castling", "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
    {"12. Castling prevented", "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
    {"13. Promote out of check", "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
    {"14. Discovered check", "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
    {"15. Promotion gives check", "4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
    {"16. Underpromotion gives check", "8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
    {"17. Self stalemate", "K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
    {"18. Stalemate/Checkmate", "8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
    {"19. Double check", "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
};

// The failure report names the line of the check that failed, as an assertion would,
// and the entry it failed on with what came out.
[[noreturn]] void fail(int line, const TestBoard& entry, const std::string& found) {
    // Flushing stdout first keeps the pending "Test ..." text ahead of the report when both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "board:%d: Assertion failed.\n", line);
    std::fprintf(stderr, "entry \"%.*s\" (%.*s): %s\n", static_cast<int>(entry.comment.size()), entry.comment.data(),
                 static_cast<int>(entry.fen.size()), entry.fen.data(), found.c_str());
    std::fflush(stderr);
    std::abort();
}

// For example, entry 1 counting 5 leaves reads "the position's perft 6 counted 5 leaves, 119060324
// expected".
std::string counted(const char* what, const TestBoard& entry, uint64_t count) {
    return std::string(what) + " perft " + std::to_string(entry.depth) + " counted " + std::to_string(count) +
           " leaves, " + std::to_string(entry.count) + " expected";
}

}  // namespace

std::span<const TestBoard> testBoards() { return entries; }

void test() { test(entries); }

void test(std::span<const TestBoard> table) {
    std::fputs("Testing the board generator\n", stdout);
    // One board serves every entry; set replaces its position each time.
    auto board = std::make_unique<Board>();
    for (const TestBoard& entry : table) {
        std::fputs("Test ", stdout);
        std::fwrite(entry.comment.data(), 1, entry.comment.size(), stdout);
        std::fflush(stdout);
        board->set(entry.fen);
        // A prefix check, so an entry FEN without counters still matches the fuller text toFen
        // writes.
        if (const std::string fen = board->toFen(); !fen.starts_with(entry.fen))
            fail(1722, entry, "the position reads back as " + fen);
        if (const uint64_t n = board->perft(entry.depth, true, false); n != entry.count)
            fail(1723, entry, counted("the position's", entry, n));
        // The mirrored board must give the same leaf count as the original, at the same depth.
        board->mirror();
        if (const uint64_t n = board->perft(entry.depth, true, false); n != entry.count)
            fail(1725, entry, counted("the mirrored position's", entry, n));
        std::fputs(" passed\n", stdout);
        std::fflush(stdout);
    }
}

}  // namespace kovalt
