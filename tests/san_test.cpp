// Move text: SAN writer and reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board_helpers.hpp"
#include "board_positions.hpp"

namespace kovalt {
namespace {

using S = Square;

using testing::legalMoves;
// Each test board is built from FEN by the shared helper and owned by the caller.
std::unique_ptr<Board> board(std::string_view fen) { return testing::readBoard(fen); }

// fromSan with its standard-error output, which must stay empty: the reader's caller
// reports what does not read.
std::pair<Move, std::string> readSan(std::string_view text, const Board& b) {
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this call alone, so any text the reader writes shows up as
    // the pair's second member.
    const Move m = fromSan(text, b);
    return {m, ::testing::internal::GetCapturedStderr()};
}

// Each case gives a position, a move and the text the writer must make, covering disambiguation,
// captures, en passant, promotion, check and mate signs and both castlings; a zero move writes
// @@@@.
TEST(San, WriterExamples) {
    struct Case {
        const char* fen;
        Move move;
        const char* san;
    };
    // The three queens on a1, a3 and c3 all reach b2, and neither their files (a, a, c) nor their
    // ranks (1, 3, 3) all differ, so both are written; the knights on c3, e3 and c7 that reach d5
    // follow the same rule. In exd6+ the en-passant capture clears rank 5 between the rook on a5
    // and the king on h5.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", toMove(S::g1, S::f3), "Nf3"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, "@@@@"},
        {"7k/8/8/8/8/5N2/8/1N2K3 w - - 0 1", toMove(S::b1, S::d2), "Nbd2"},
        {"7k/8/8/8/8/R7/8/R3K3 w - - 0 1", toMove(S::a1, S::a2), "R1a2"},
        {"6k1/8/8/8/8/Q1Q5/8/Q3K3 w - - 0 1", toMove(S::a1, S::b2), "Qa1b2"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", toMove(S::e4, S::d5), "exd5"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", toMove(S::e5, S::d6), "exd6"},
        {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", toMove(S::e5, S::d6), "exd6+"},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", toMove(S::e7, S::e8, Piece::queen), "e8=Q+"},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", toMove(S::e7, S::e8, Piece::knight), "e8=N"},
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", toMove(S::h1, S::h8), "Rh8#"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", toMove(S::e1, S::g1), "O-O+"},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", toMove(S::e1, S::c1), "O-O-O+"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", toMove(S::e8, S::c8), "O-O-O"},
        {"k7/8/8/8/3N4/8/3N1N2/4K3 w - - 0 1", toMove(S::d2, S::b3), "N2b3"},
        {"k7/8/8/8/3N4/8/3N1N2/4K3 w - - 0 1", toMove(S::f2, S::e4), "Nfe4"},
        {"7k/2N5/8/8/8/2N1N3/8/4K3 w - - 0 1", toMove(S::c3, S::d5), "Nc3d5"},
        {"7k/2N5/8/8/8/2N1N3/8/4K3 w - - 0 1", toMove(S::c3, S::b5), "N3b5"},
        {"4k3/8/8/2N1N3/8/2N1N3/8/4K3 w - - 0 1", toMove(S::c3, S::d5), "Ncd5"},
        {"4k3/8/3p4/2P1P3/8/8/8/4K3 b - - 0 1", toMove(S::d6, S::c5), "dxc5"},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", toMove(S::e1, S::d2), "Kd2"},
        {"4k3/8/8/8/8/8/5q2/4K3 w - - 0 1", toMove(S::e1, S::f2), "Kxf2"},
    };
    // The writer must leave the board as it found it, with the same FEN and ply 0, including the
    // cases that end in a check or mate sign.
    for (const Case& c : cases) {
        auto b = board(c.fen);
        const std::string before = b->toFen();
        EXPECT_EQ(toSan(c.move, *b), c.san) << c.fen;
        EXPECT_EQ(b->toFen(), before);
        EXPECT_EQ(b->ply, 0);
    }
}

// Each text must read to the one legal move of its case, whether it is written as SAN, as
// coordinates or as long algebraic, with optional capture marks, promotion letters in either case
// and annotations after it.
TEST(San, ReaderExamples) {
    struct Case {
        const char* fen;
        const char* text;
        Move move;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // Only the knights on b1 and f3 reach d2, so Nbd2, N1d2 and Nfd2 each pick one of them.
    const char* knights = "7k/8/8/8/8/5N2/8/1N2K1N1 w - - 0 1";
    // Both white pawns can take on d5 and the e-pawn can also push, so a given file decides
    // between push and capture: e-d5 and ed5 take, while -e5 pushes.
    const char* longAlgebraic = "4k3/8/8/3p4/2P1P3/8/8/1N2KN1R w K - 0 1";
    // Ng1xf3 reads although f3 is empty; e3 and e4 show that single and double pawn pushes both
    // read from the target square alone.
    const Case cases[] = {
        {start, "Nf3", toMove(S::g1, S::f3)},
        {start, "e4", toMove(S::e2, S::e4)},
        {start, "e2e4", toMove(S::e2, S::e4)},
        {start, "e3", toMove(S::e2, S::e3)},
        {start, "Ng1f3", toMove(S::g1, S::f3)},
        {start, "Ng1xf3", toMove(S::g1, S::f3)},
        {start, "Nf3+!?", toMove(S::g1, S::f3)},
        {knights, "Nbd2", toMove(S::b1, S::d2)},
        {knights, "N1d2", toMove(S::b1, S::d2)},
        {knights, "Nfd2", toMove(S::f3, S::d2)},
        {knights, "Nf3d2", toMove(S::f3, S::d2)},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "exd5", toMove(S::e4, S::d5)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", toMove(S::e5, S::d6)},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=Q+", toMove(S::e7, S::e8, Piece::queen)},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=q", toMove(S::e7, S::e8, Piece::queen)},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=N", toMove(S::e7, S::e8, Piece::knight)},
        // A promotion without "=", its letter in either case, as suites write it.
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8Q", toMove(S::e7, S::e8, Piece::queen)},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8q+", toMove(S::e7, S::e8, Piece::queen)},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8n", toMove(S::e7, S::e8, Piece::knight)},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", toMove(S::e7, S::e8, Piece::queen)},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "axb8R+", toMove(S::a7, S::b8, Piece::rook)},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "axb8b", toMove(S::a7, S::b8, Piece::bishop)},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a1N", toMove(S::a2, S::a1, Piece::knight)},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a1=r", toMove(S::a2, S::a1, Piece::rook)},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O+", toMove(S::e1, S::g1)},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "0-0", toMove(S::e1, S::g1)},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", toMove(S::e8, S::c8)},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "0-0-0", toMove(S::e8, S::c8)},
        {"6k1/8/8/8/8/Q1Q5/8/Q3K3 w - - 0 1", "Qa1b2", toMove(S::a1, S::b2)},
        {"7k/8/8/8/8/R7/8/R3K3 w - - 0 1", "R1a2", toMove(S::a1, S::a2)},
        // What suites write after a move: check and mate signs, annotations, an
        // en-passant mark; and more origin than the move needs.
        {start, "Nf3#", toMove(S::g1, S::f3)},
        {start, "Nf3++", toMove(S::g1, S::f3)},
        {start, "Nf3!", toMove(S::g1, S::f3)},
        {start, "Nf3??", toMove(S::g1, S::f3)},
        {start, "Nf3?!", toMove(S::g1, S::f3)},
        {start, "Nf3!!", toMove(S::g1, S::f3)},
        {start, "Nf3!+", toMove(S::g1, S::f3)},
        {start, "e4?", toMove(S::e2, S::e4)},
        {start, "g1f3+", toMove(S::g1, S::f3)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p.", toMove(S::e5, S::d6)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6ep+", toMove(S::e5, S::d6)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5xd6e.p.!", toMove(S::e5, S::d6)},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=Q+!", toMove(S::e7, S::e8, Piece::queen)},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8Q#?", toMove(S::e7, S::e8, Piece::queen)},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O+!?", toMove(S::e1, S::g1)},
        {knights, "Nb1d2", toMove(S::b1, S::d2)},
        // Long algebraic: the origin, a '-' or an 'x', then the target. A pawn whose file
        // is given captures when it changes file and pushes when it keeps it.
        {knights, "Nb1-d2", toMove(S::b1, S::d2)},
        {knights, "Nb-d2", toMove(S::b1, S::d2)},
        {knights, "N1-d2", toMove(S::b1, S::d2)},
        {knights, "N3-d2", toMove(S::f3, S::d2)},
        {knights, "Nf3xd2", toMove(S::f3, S::d2)},
        {longAlgebraic, "Rh1-h8+", toMove(S::h1, S::h8)},
        {longAlgebraic, "Rh1xh8", toMove(S::h1, S::h8)},
        {longAlgebraic, "e4-e5", toMove(S::e4, S::e5)},
        {longAlgebraic, "-e5", toMove(S::e4, S::e5)},
        {longAlgebraic, "e4-d5", toMove(S::e4, S::d5)},
        {longAlgebraic, "e-d5", toMove(S::e4, S::d5)},
        {longAlgebraic, "ed5", toMove(S::e4, S::d5)},
        {longAlgebraic, "e4d5", toMove(S::e4, S::d5)},
        {longAlgebraic, "e4xe5", toMove(S::e4, S::e5)},
        {longAlgebraic, "c4-c5!", toMove(S::c4, S::c5)},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7-e8=Q+", toMove(S::e7, S::e8, Piece::queen)},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7-e8n", toMove(S::e7, S::e8, Piece::knight)},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7xd8=R", toMove(S::e7, S::d8, Piece::rook)},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7-d8Q+", toMove(S::e7, S::d8, Piece::queen)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5-d6e.p.", toMove(S::e5, S::d6)},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1-g1", toMove(S::e1, S::g1)},
        // A knight pinned to its king has no move: the other one is the only fit.
        {"4k3/8/8/8/8/8/8/1N2KN1r w - - 0 1", "Nd2", toMove(S::b1, S::d2)},
    };
    // Every case must read without writing anything to standard error.
    for (const Case& c : cases) {
        auto b = board(c.fen);
        const auto [move, error] = readSan(c.text, *b);
        EXPECT_EQ(move, c.move) << c.fen << " " << c.text;
        EXPECT_EQ(error, "") << c.text;
    }
}

// What does not read gives 0, and coordinate text read in place of SAN is told apart;
// the reader writes nothing either way.
TEST(San, ReaderFailuresAndCoordinates) {
    // The coordinates flag is an out-parameter that tells whether the text was read as plain
    // squares rather than as SAN.
    struct Case {
        const char* text;
        Move move;
        bool coordinates;
    };
    // As these cases show, a piece's squares count as coordinates even with a '-' or an 'x'
    // between them, while a pawn's e2-e4 does not; text that reads as no move reports false.
    const Case cases[] = {
        {"g1f3", toMove(S::g1, S::f3), true},
        {"b1c3", toMove(S::b1, S::c3), true},
        {"e2e4", toMove(S::e2, S::e4), true},  // a pawn's as well
        {"e2-e4", toMove(S::e2, S::e4), false},
        {"b1-c3", toMove(S::b1, S::c3), true},
        {"g1xf3+", toMove(S::g1, S::f3), true},
        {"e2e5", 0, false},
        {"Nf6", 0, false},
        {"", 0, false},
        {"e", 0, false},
        {"N", 0, false},
        {"Nx", 0, false},
        {"Zf3", 0, false},
        {"O-O", 0, false},
        {"O-O-O", 0, false},
    };
    auto b = board(Board::startFen);
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value proves that the reader sets the flag on
        // every case instead of leaving it alone.
        bool coordinates = !c.coordinates;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(fromSan(c.text, *b, &coordinates), c.move) << c.text;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.text;
        EXPECT_EQ(coordinates, c.coordinates) << c.text;
    }
    // A pawn's capture or promotion written as its squares is coordinate text; with
    // a '-' or an 'x' between them it is long algebraic, which is no such text.
    const struct {
        const char* fen;
        const char* text;
        Move move;
        bool coordinates;
    } pawns[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", toMove(S::e4, S::d5), true},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4-d5", toMove(S::e4, S::d5), false},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4xd5", toMove(S::e4, S::d5), false},
        {"4k3/8/8/8/5p2/6P1/8/4K3 b - - 0 1", "f4g3", toMove(S::f4, S::g3), true},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", toMove(S::e7, S::e8, Piece::queen), true},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e7-e8=Q", toMove(S::e7, S::e8, Piece::queen), false},
    };
    // These boards make a pawn capture or promotion legal, which the start position does not.
    for (const auto& c : pawns) {
        auto pb = board(c.fen);
        bool coordinates = !c.coordinates;
        EXPECT_EQ(fromSan(c.text, *pb, &coordinates), c.move) << c.text;
        EXPECT_EQ(coordinates, c.coordinates) << c.text;
    }
    // A promotion names a knight, bishop, rook or queen; "=" takes any letter, which
    // then names no move.
    auto p = board("1k6/4P3/8/8/8/8/8/K7 w - - 0 1");
    // The text stops before a piece, names none after '=', or names a king, a pawn or no piece at
    // all; each of these gives 0 and no output.
    for (const char* text : {"e8", "e8=", "e8=K", "e8K", "e8=P", "e8p", "e8=X"})
        EXPECT_EQ(readSan(text, *p), std::make_pair(Move(0), std::string())) << text;
}

// A text that names no legal move either reads as a move that is not legal here, or
// does not read as a move at all: no move's form, or more after it than may follow one.
TEST(San, AnIllegalMoveIsToldFromTextThatIsNoMove) {
    using Fault = SanRead::Fault;
    // parseSan reports why it failed: noMove when the text has a move's form but no legal move
    // fits, notAMove when it has no such form, and trailing when a legal move is followed by text
    // that no move may carry.
    struct Case {
        const char* text;
        Fault fault;
    };
    // Qh5zz is notAMove rather than trailing, because trailing needs a legal move before the extra
    // text and Qh5 is not legal at the start; e2-e5?! is only noMove because an annotation may
    // follow a move's form, but e2-e5= is notAMove.
    const Case cases[] = {
        {"Qh5", Fault::noMove},
        {"Nf6", Fault::noMove},
        {"e2e5", Fault::noMove},
        {"e2-e5", Fault::noMove},
        {"Nb1-d2", Fault::noMove},
        {"Ng1xe2", Fault::noMove},
        {"b1-d2", Fault::noMove},
        {"xe3", Fault::noMove},  // without its file, "x" says a capture
        {"a1a8", Fault::noMove},
        {"O-O", Fault::noMove},
        {"O-O-O+", Fault::noMove},
        {"e8=Q", Fault::noMove},
        {"", Fault::notAMove},
        {"e", Fault::notAMove},
        {"hello", Fault::notAMove},
        {"Zf3", Fault::notAMove},
        {"Nzf3", Fault::notAMove},
        {"Nb1-", Fault::notAMove},
        {"Nb1--d2", Fault::notAMove},
        {"e4-e", Fault::trailing},  // e4 is legal; "-e" follows it
        {"Nf3-", Fault::trailing},
        {"Qh5zz", Fault::notAMove},
        {"e2-e5?!", Fault::noMove},
        {"e2-e5=", Fault::notAMove},
    };
    auto b = board(Board::startFen);
    for (const Case& c : cases) {
        // Every failure leaves move at 0, whatever fault it names.
        const SanRead read = parseSan(c.text, *b);
        EXPECT_EQ(read.fault, c.fault) << c.text;
        EXPECT_EQ(read.move, 0) << c.text;
    }
}

// A text that fits two legal moves names neither; the two it fits are told.
TEST(San, TextThatFitsTwoMovesNamesNone) {
    // fits holds the two legal moves the text matches, expected here in order of their origin
    // squares.
    struct Case {
        const char* fen;
        const char* text;
        Move fits[2];
    };
    // xd5 with no file fits both pawn captures; Qab2 narrows the three queens to the two on file
    // a, and Q3b2 narrows them to the two on rank 3.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nd2", {toMove(S::b1, S::d2), toMove(S::f1, S::d2)}},
        {"4k3/8/8/8/8/8/3q4/1N2KN2 w - - 0 1", "Nxd2+", {toMove(S::b1, S::d2), toMove(S::f1, S::d2)}},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "xd5", {toMove(S::c4, S::d5), toMove(S::e4, S::d5)}},
        {"7k/8/8/8/8/R7/8/R3K3 w - - 0 1", "Ra2", {toMove(S::a1, S::a2), toMove(S::a3, S::a2)}},
        {"6k1/8/8/8/8/Q1Q5/8/Q3K3 w - - 0 1", "Qab2", {toMove(S::a1, S::b2), toMove(S::a3, S::b2)}},
        {"6k1/8/8/8/8/Q1Q5/8/Q3K3 w - - 0 1", "Q3b2", {toMove(S::a3, S::b2), toMove(S::c3, S::b2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        auto b = board(c.fen);
        const SanRead read = parseSan(c.text, *b);
        EXPECT_EQ(read.fault, SanRead::Fault::ambiguous);
        EXPECT_EQ(read.move, 0);
        EXPECT_EQ(read.fits[0], c.fits[0]);
        EXPECT_EQ(read.fits[1], c.fits[1]);
        // fromSan turns the ambiguity into a silent 0.
        EXPECT_EQ(readSan(c.text, *b), std::make_pair(Move(0), std::string()));
    }
}

// A move followed by anything but a check or mate sign, an annotation or an en-passant
// mark names no move; the move it starts with and where that ends are told.
TEST(San, TextAfterTheMoveNamesNone) {
    // end is the length of the text that reads as the move; from there on is what no move may
    // carry.
    struct Case {
        const char* fen;
        const char* text;
        Move move;
        size_t end;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* italian = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
    // Bb5=10; Bc4 stops at 3, just after Bb5; exd6e.p stops at 4 because an unfinished e.p is no
    // mark; g1f3xx stops at 4 after the coordinate move; O-O- stops at 3 after the short castling,
    // since the '-' that follows does not make O-O-O.
    const Case cases[] = {
        {italian, "Bb5=10; Bc4", toMove(S::f1, S::b5), 3},
        {italian, "Bb5=", toMove(S::f1, S::b5), 3},
        {start, "Nf3zz", toMove(S::g1, S::f3), 3},
        {start, "Nf3+-", toMove(S::g1, S::f3), 3},
        {start, "Nf3!!!", toMove(S::g1, S::f3), 3},
        {start, "Nf3+#", toMove(S::g1, S::f3), 3},
        {start, "e4,", toMove(S::e2, S::e4), 2},
        {start, "e4.", toMove(S::e2, S::e4), 2},
        {start, "g1f3xx", toMove(S::g1, S::f3), 4},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p", toMove(S::e5, S::d6), 4},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=Q=10", toMove(S::e7, S::e8, Piece::queen), 4},
        {"1k6/4P3/8/8/8/8/8/K7 w - - 0 1", "e8QQ", toMove(S::e7, S::e8, Piece::queen), 3},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O-", toMove(S::e1, S::g1), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        auto b = board(c.fen);
        const SanRead read = parseSan(c.text, *b);
        // The leading move is still named in fits[0], while move stays 0.
        EXPECT_EQ(read.fault, SanRead::Fault::trailing);
        EXPECT_EQ(read.move, 0);
        EXPECT_EQ(read.fits[0], c.move);
        EXPECT_EQ(read.end, c.end);
        EXPECT_EQ(readSan(c.text, *b), std::make_pair(Move(0), std::string()));
    }
}

// A round trip over every legal move of each shared position and of every position one move later:
// the writer's SAN must read back to the move with no output, PAN must read back too, and a check
// or mate sign must appear exactly when the move gives check.
TEST(San, EveryLegalMoveReadsBack) {
    for (const std::string_view fen : testing::variedPositions) {
        auto b = board(fen);
        // The position itself and every position one move later.
        std::vector<Move> path = {0};
        // Zero stands for staying in the position itself; every other entry is a first move to
        // play before the inner loop.
        for (const Move first : legalMoves(*b)) path.push_back(first);
        for (const Move first : path) {
            // The first move is played on the same board and undone once its replies are checked,
            // so the next one starts from the original position.
            if (first != 0) b->update(first);
            for (const Move m : legalMoves(*b)) {
                const std::string san = toSan(m, *b);
                const auto [read, error] = readSan(san, *b);
                EXPECT_EQ(read, m) << b->toFen() << " " << toPan(m) << " " << san;
                EXPECT_EQ(error, "") << san;
                EXPECT_EQ(fromPan(toPan(m)), m);
                // Check signs agree with the position after the move.
                b->update(m);
                // The move is played only to ask whether it checks, and it is undone before the
                // next candidate.
                const bool check = b->inCheck();
                b->restore(m);
                // A mate sign counts the same as a check sign, so this does not tell + from #.
                EXPECT_EQ(san.back() == '+' || san.back() == '#', check) << san;
            }
            if (first != 0) b->restore(first);
        }
    }
}

}  // namespace
}  // namespace kovalt
