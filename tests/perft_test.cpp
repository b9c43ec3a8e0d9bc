// Perft counts, divide lines and the board self-test.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/selftest.hpp"
#include "board_helpers.hpp"

namespace kovalt {
namespace {

using testing::board;

// Each count is checked twice, once with the second perft argument true and once false, and again
// on the mirrored position.
TEST(Perft, KnownCounts) {
    struct Case {
        const char* fen;
        int depth;
        uint64_t count;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
    };
    for (const Case& c : cases) {
        auto b = board(c.fen);
        const std::string fen = b->toFen();
        EXPECT_EQ(b->perft(c.depth, true, false), c.count) << c.fen;
        EXPECT_EQ(b->perft(c.depth, false, false), c.count) << c.fen;
        // perft must leave the board exactly as it found it: the same FEN and ply back at 0.
        EXPECT_EQ(b->toFen(), fen);
        EXPECT_EQ(b->ply, 0);
        // Mirroring swaps the colours and flips the board. The move tree keeps its shape, so the
        // leaf count stays the same.
        b->mirror();
        EXPECT_EQ(b->perft(c.depth, true, false), c.count) << c.fen << " mirrored";
    }
}

TEST(Perft, BulkAndPlainAgreeAtEveryDepth) {
    auto b = board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    for (int depth = 0; depth <= 3; ++depth) EXPECT_EQ(b->perft(depth, true, false), b->perft(depth, false, false));
}

TEST(Perft, EndedGamesAndDepthZero) {
    auto mate = board("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    auto stalemate = board("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    for (Board* b : {mate.get(), stalemate.get()}) {
        // Depth 0 counts the root as one leaf even with no legal move. At depth 1 and deeper, a
        // mate or stalemate gives 0.
        EXPECT_EQ(b->perft(0, true, false), 1u);
        for (int depth = 1; depth <= 3; ++depth) {
            EXPECT_EQ(b->perft(depth, true, false), 0u);
            EXPECT_EQ(b->perft(depth, false, false), 0u);
        }
    }
}

TEST(Perft, DivideLines) {
    auto b = board(Board::startFen);
    ::testing::internal::CaptureStdout();
    // With the third argument true, perft prints one line per root move to stdout, which is
    // captured here.
    EXPECT_EQ(b->perft(1, true, true), 20u);
    const std::string lines = ::testing::internal::GetCapturedStdout();
    std::string expected;
    for (const char* san : {"a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4",
                            "h4", "Na3", "Nc3", "Nf3", "Nh3"}) {
        char line[64];
        // SAN is padded to 5 characters and the count to 16, so each line is 23 characters: "
        // a3", a space, 15 spaces and "1", then the newline.
        std::snprintf(line, sizeof line, "%5s %16d\n", san, 1);
        expected += line;
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(lines.substr(0, 23), "   a3                1\n");

    // A depth-2 bulk run: the counts of the divide lines sum to the total, and the
    // moves are named in SAN on the position before the move (O-O, Bxa6, ...).
    auto q = board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    ::testing::internal::CaptureStdout();
    const uint64_t total = q->perft(2, true, true);
    std::istringstream in(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(total, 2039u);
    std::string san, first;
    uint64_t count = 0, sum = 0;
    int n = 0;
    // Each divide line reads as a SAN word followed by a count. n counts the root moves and sum
    // adds up their counts.
    while (in >> san >> count) {
        if (n++ == 0) first = san;
        sum += count;
    }
    EXPECT_EQ(n, 48);
    EXPECT_EQ(sum, total);
    // Castling comes first here, so SAN is named on the position before the move.
    EXPECT_EQ(first, "O-O");
}

TEST(SelfTest, FailureAbortsNamingTheCheckAndTheEntry) {
    const TestBoard wrongCount[] = {{"1. Initial position ", Board::startFen, 2, 401}};
    // The ^ and $ anchors make the regex match the whole death message, which quotes the entry's
    // comment and FEN and gives the counted and expected leaves.
    EXPECT_DEATH(test(wrongCount), "^board:1723: Assertion failed\\.\n"
                                   "entry \"1\\. Initial position \" \\(rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 "
                                   "1\\): the position's perft 2 counted 400 leaves, 401 expected\n$");
    // The halfmove field "00" reads back as "0", so the round-trip check fails before any counting
    // starts.
    const TestBoard wrongFen[] = {{"x", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 00 1", 1, 20}};
    EXPECT_DEATH(test(wrongFen), "^board:1722: Assertion failed\\.\nentry \"x\" .*: the position reads back as "
                                 "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n$");
}

TEST(SelfTest, TableHasNineteenEntries) {
    // testBoards supplies the table that test() checks when called without arguments.
    const auto entries = testBoards();
    ASSERT_EQ(entries.size(), 19u);
    EXPECT_EQ(entries[0].comment, "1. Initial position ");
    EXPECT_EQ(entries[5].count, 6923051137u);
    EXPECT_EQ(entries[18].depth, 4);
}

// The whole self-test: more than sixteen billion leaves, so it runs in the Release
// test build only.
TEST(SelfTest, AllEntriesPassMirroredTooSlow) {
    ::testing::internal::CaptureStdout();
    // Runs every table entry and prints a header line, then one "passed" line per entry, in table
    // order.
    test();
    const std::string output = ::testing::internal::GetCapturedStdout();
    std::string expected = "Testing the board generator\n";
    for (const TestBoard& entry : testBoards()) {
        expected += "Test ";
        expected += entry.comment;
        expected += " passed\n";
    }
    EXPECT_EQ(output, expected);
    EXPECT_NE(output.find("Test 1. Initial position  passed\n"), std::string::npos);
    // The last entry's comment ends the output, which shows that no entry was skipped.
    EXPECT_TRUE(output.ends_with("Test 19. Double check passed\n"));
}

}  // namespace
}  // namespace kovalt
