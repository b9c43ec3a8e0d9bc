// Reading and writing positions: FEN reader with its error reports, FEN writer, diagram.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.hpp"

namespace kovalt {
namespace {

const std::string start = std::string(Board::startFen);

// Reads the text, its report on standard error kept out of the test's output, and
// returns the reason of a refusal.
const char* readQuietly(Board& board, const std::string& text) {
    testing::internal::CaptureStderr();
    const char* reason = board.read(text).refused;
    testing::internal::GetCapturedStderr();
    return reason;
}

// Sets the text and returns what the reader wrote on standard error.
std::string setCapturing(Board& board, const std::string& text) {
    testing::internal::CaptureStderr();
    board.set(text);
    return testing::internal::GetCapturedStderr();
}

std::string report(const std::string& reason, const std::string& text, size_t column) {
    return "error Bad FEN! " + reason + ":\n" + text + "\n" + std::string(column, '-') + "^\n";
}

// Index of the n-th (1-based) occurrence of c in s.
size_t nth(const std::string& s, char c, int n) {
    size_t i = std::string::npos;
    for (int k = 0; k < n; ++k) i = s.find(c, i + 1);
    return i;
}

TEST(Fen, NewBoardHoldsTheStartPosition) {
    auto board = std::make_unique<Board>();
    EXPECT_EQ(board->count(Piece::pawn, Color::white), 8);
    EXPECT_EQ(board->count(CPiece::blackKnight), 2);
    EXPECT_EQ(board->xKing[Color::white], Square::e1);
    EXPECT_EQ(board->xKing[Color::black], Square::e8);
    EXPECT_EQ(board->player, Color::white);
    EXPECT_EQ(board->stack[0].castling, 15);
    EXPECT_EQ(board->stack[0].enpassant, Square::none);
    EXPECT_EQ(board->plyOffset, 0);
    EXPECT_EQ(board->ply, 0);
    EXPECT_EQ(board->piece[0], 0x0000FFFFFFFF0000u);
    EXPECT_EQ(board->toFen(), start);
    EXPECT_EQ(board->key(), board->computeKey());
    EXPECT_EQ(board->pawnKey(), board->computePawnKey());
}

TEST(Fen, CanonicalTextsRoundTrip) {
    const char* texts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 2",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 17 42",
        "4k3/8/8/8/8/8/8/4K3 w - - 127 300",
        "8/8/8/8/8/8/8/K6k b - - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    auto board = std::make_unique<Board>();
    for (const char* text : texts) {
        const std::string err = setCapturing(*board, text);
        EXPECT_EQ(err, "") << text;
        EXPECT_EQ(board->toFen(), text);
        EXPECT_EQ(board->key(), board->computeKey());
    }
}

TEST(Fen, ExtraWordsAreIgnoredAndKeepThePlyOffset) {
    auto board = std::make_unique<Board>();
    board->plyOffset = 33;
    board->set("4k3/8/8/8/8/8/8/4K2R w K - bm Rh8+; id \"mate\";");
    EXPECT_EQ(board->fifty(), 0);
    EXPECT_EQ(board->plyOffset, 33);
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R w K - 0 17");

    board->set("4k3/8/8/8/8/8/8/4K2R w K - 0 17");
    EXPECT_EQ(board->plyOffset, 32);
    board->set("4k3/8/8/8/8/8/8/4K2R b K - 0 17 moves e8d8");
    EXPECT_EQ(board->plyOffset, 33);
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R b K - 0 17");
    // Words 5 and 6 are judged separately.
    board->set("4k3/8/8/8/8/8/8/4K2R w K - bm 9");
    EXPECT_EQ(board->fifty(), 0);
    EXPECT_EQ(board->plyOffset, 16);
}

TEST(Fen, CastlingRightsNeedKingAndRookAtHome) {
    auto board = std::make_unique<Board>();
    board->set("r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1");
    EXPECT_EQ(board->stack[0].castling, 12);
    board->set("r3k2r/8/8/8/8/8/8/R3K2R w Kk - 0 1");
    EXPECT_EQ(board->stack[0].castling, 5);
    board->set("r3k3/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1");
    EXPECT_EQ(board->stack[0].castling, 10);
    board->set("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    EXPECT_EQ(board->stack[0].castling, 0);
    EXPECT_EQ(board->toFen(), "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
}

// The castling field reads KQkq and the file letters of the rooks the rights name (upper
// case white), in any order and any number; a '-' among them names nothing. A file
// letter that names no right this board can castle with, and any other letter, refuses
// the text where the letter stands.
TEST(Fen, CastlingFileLettersNameTheRightsOfTheirRooks) {
    const std::string board = "r3k2r/8/8/8/8/8/8/R3K2R w ";
    const struct {
        std::string text;
        int rights;  // when it reads
        const char* refused = nullptr;
        size_t letter = 0;  // where the refused letter stands in the castling word
    } cases[] = {
        {board + "HAha - 0 1", 15},
        {board + "Ha - 0 1", 1 | 8},
        {board + "hA - 0 1", 2 | 4},
        {board + "AH - 0 1", 1 | 2},
        {board + "Kh - 0 1", 1 | 4},
        {board + "HKHK - 0 1", 1},  // named twice, by letter or by file: one right
        {board + "KQkqHAha - 0 1", 15},
        {board + "kqKQ - 0 1", 15},
        {board + "K- - 0 1", 1},
        {board + "-k - 0 1", 4},
        {board + "-- - 0 1", 0},
        // KQkq whose rook or king has left home are dropped, as files carry them.
        {"r3k3/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 8},
        {board + "KxQ - 0 1", 0, "bad castling letter", 1},
        {board + "KQkq1 - 0 1", 0, "bad castling letter", 4},
        {board + "Ki - 0 1", 0, "bad castling letter", 1},
        // A file letter names its rook: on another file, missing, or with the king away
        // from e1 or e8, it names no castling this board can play.
        {board + "BGbg - 0 1", 0, "castling rook not on the a- or h-file", 0},
        {board + "KE - 0 1", 0, "castling rook not on the a- or h-file", 1},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w Gg - 0 1", 0, "castling rook not on the a- or h-file", 0},
        {"r3k3/8/8/8/8/8/8/R3K3 w Ah - 0 1", 0, "castling letter names no rook", 1},
        {"r3k2r/8/8/8/8/8/8/R3K2N w H - 0 1", 0, "castling letter names no rook", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2r w H - 0 1", 0, "castling letter names no rook", 0},
        {"r3k2r/8/8/8/8/8/8/R4K1R w Ha - 0 1", 0, "castling king not on e1 or e8", 0},
        {"r2k3r/8/8/8/8/8/8/R3K2R w KQkqh - 0 1", 0, "castling king not on e1 or e8", 4},
    };
    auto b = std::make_unique<Board>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string err = setCapturing(*b, c.text);
        if (c.refused) {
            EXPECT_EQ(err, report(c.refused, c.text, nth(c.text, ' ', 2) + 1 + c.letter));
            EXPECT_EQ(b->toFen(), start);
            continue;
        }
        EXPECT_EQ(err, "");
        EXPECT_EQ(b->stack[0].castling, c.rights);
        EXPECT_EQ(b->key(), b->computeKey());
    }
}

TEST(Fen, EnpassantSquare) {
    auto board = std::make_unique<Board>();
    // Recorded even when no pawn stands beside the one that moved.
    board->set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(board->stack[0].enpassant, Square::e3);
    const Key withSquare = board->key();
    board->set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(withSquare, board->key() ^ key::enpassant[Square::e3]);
    // A word starting with "-" means none; further characters of a square are ignored.
    board->set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -e3 0 1");
    EXPECT_EQ(board->stack[0].enpassant, Square::none);
    board->set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3xyz 0 1");
    EXPECT_EQ(board->stack[0].enpassant, Square::e3);
}

// An en-passant square is read only where an enemy pawn's double step can just have
// left it: on the side to move's sixth rank, empty, with the pawn in front of it and the
// square it came from empty. Any other square refuses the whole text.
TEST(Fen, EnpassantSquareOnlyBehindADoubleStep) {
    const struct {
        const char* text;
        bool reads;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", true},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", true},
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", true},   // a pawn beside the path is no matter
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", true},      // no pawn to take it: still a double step
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", false},       // no pawn made a step
        {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", false},  // d7 taken: the pawn cannot have come from there
        {"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6 0 1", false},  // d7 taken by another man
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", false},  // d6 itself taken
        {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", false},    // the pawn in front is the mover's own
        {"4k3/8/8/3nP3/8/8/8/4K3 w - d6 0 1", false},    // a knight in front, no pawn
        {"4k3/8/8/8/3pP3/4P3/8/4K3 b - e3 0 1", false},  // e3 taken
        {"4k3/8/8/8/3pP3/8/4P3/4K3 b - e3 0 1", false},  // e2 taken
        {"4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1", false},    // the mover's own sixth rank only
        {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", false},
    };
    auto board = std::make_unique<Board>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* refused = readQuietly(*board, c.text);
        if (c.reads) {
            EXPECT_EQ(refused, nullptr);
            EXPECT_EQ(board->toFen(), c.text);
        } else {
            ASSERT_NE(refused, nullptr);
            EXPECT_STREQ(refused, "impossible enpassant");
            EXPECT_EQ(board->toFen(), start);
        }
    }
}

TEST(Fen, HalfmoveClock) {
    auto board = std::make_unique<Board>();
    board->set("4k3/8/8/8/8/8/8/4K2R w K - 007 1");
    EXPECT_EQ(board->fifty(), 7);
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R w K - 7 1");
    // 128 to 255 do not fit the signed counter: they are kept as its largest value,
    // which still counts as a fifty-move draw.
    board->set("4k3/8/8/8/8/8/8/4K2R w K - 200 90");
    EXPECT_EQ(board->fifty(), Board::maxFifty);
    EXPECT_EQ(board->isDraw(), Result::fifty);
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R w K - 127 90");
    board->set("4k3/8/8/8/8/8/8/4K2R w K - 255 90");
    EXPECT_EQ(board->fifty(), 127);
}

TEST(Fen, CountersTooLargeAreHeldAtTheirLimit) {
    auto board = std::make_unique<Board>();
    const struct {
        const char* text;
        const char* fen;
        bool clockHeld, moveNumberHeld;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 127 1", "4k3/8/8/8/8/8/8/4K2R w K - 127 1", false, false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 256 1", "4k3/8/8/8/8/8/8/4K2R w K - 127 1", true, false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 300 1", "4k3/8/8/8/8/8/8/4K2R w K - 127 1", true, false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 99999999999999999999999 1", "4k3/8/8/8/8/8/8/4K2R w K - 127 1", true, false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1000000000", "4k3/8/8/8/8/8/8/4K2R w K - 0 1000000000", false, false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 99999999999", "4k3/8/8/8/8/8/8/4K2R w K - 0 1000000000", false, true},
        {"4k3/8/8/8/8/8/8/4K2R b K - 0 -99999999999999999999", "4k3/8/8/8/8/8/8/4K2R b K - 0 -999999999", false,
         true},
        {"4k3/8/8/8/8/8/8/4K2R w K - 300 +12", "4k3/8/8/8/8/8/8/4K2R w K - 127 12", true, false},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const Board::FenRead read = board->read(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
        EXPECT_EQ(read.refused, nullptr);
        EXPECT_EQ(read.clockHeld, c.clockHeld) << c.text;
        EXPECT_EQ(read.moveNumberHeld, c.moveNumberHeld) << c.text;
        EXPECT_EQ(board->toFen(), c.fen);
        EXPECT_EQ(board->key(), board->computeKey());
    }
}

TEST(Fen, OtherNumericCountersAreBadFields) {
    const std::string position = "4k3/8/8/8/8/8/8/4K2R w K - ";
    const struct {
        std::string counters;
        const char* reason;
        size_t column;
    } cases[] = {
        {"-1 1", "bad halfmove clock", position.size()},
        {"+1 1", "bad halfmove clock", position.size()},
        {"1.5 1", "bad halfmove clock", position.size()},
        {"1e3 1", "bad halfmove clock", position.size()},
        {"0 1e3", "bad move number", position.size() + 2},
        {"12 2.5", "bad move number", position.size() + 3},
        {"12 -.5", "bad move number", position.size() + 3},
    };
    auto board = std::make_unique<Board>();
    for (const auto& c : cases) {
        const std::string text = position + c.counters;
        board->set("4k3/8/8/8/8/8/8/4K2R w K - 9 40");
        EXPECT_STREQ(readQuietly(*board, text), c.reason);
        board->set("4k3/8/8/8/8/8/8/4K2R w K - 9 40");
        EXPECT_EQ(setCapturing(*board, text), report(c.reason, text, c.column)) << text;
        EXPECT_EQ(board->toFen(), start);
        EXPECT_EQ(board->key(), board->computeKey());
    }
    // Words that are no numeric text are passed over, as before.
    EXPECT_EQ(board->read(position + "bm e4; id \"x\";").refused, nullptr);
    EXPECT_EQ(board->toFen(), position + "0 1");
}

TEST(Fen, HugeMoveNumbersDoNotOverflow) {
    auto board = std::make_unique<Board>();
    board->set("4k3/8/8/8/8/8/8/4K2R b K - 0 2147483647");
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R b K - 0 1000000000");
    board->set("4k3/8/8/8/8/8/8/4K2R w K - 0 -2147483648");
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R w K - 0 -1000000000");
    board->set("4k3/8/8/8/8/8/8/4K2R w K - 0 -5");
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R w K - 0 -5");
}

TEST(Fen, BytesThatAreNotUtf8AreTakenAsTheyAre) {
    auto board = std::make_unique<Board>();
    // In an operation behind the FEN words they change nothing.
    EXPECT_EQ(setCapturing(*board, "4k3/8/8/8/8/8/8/4K2R w K - 3 9 bm Kf1; c0 \"S\xf6ren\";"), "");
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R w K - 3 9");
    // In a FEN word they are one more character the word does not allow.
    const std::string badPlacement = "4k3/8/8/8/8/8/8/4K2\xff w K - 0 1";
    EXPECT_EQ(setCapturing(*board, badPlacement), report("bad piece", badPlacement, 19));
    EXPECT_EQ(board->toFen(), start);
    // A cut-off sequence at the very end, or one whose continuation bytes are missing,
    // is no white space and is never read past.
    for (const std::string tail : {"\xe2", "\xe2\x80", "\xc2", "\xe2\x00\x40", "\xe3\x80"}) {
        board->set("4k3/8/8/8/8/8/8/4K2R b K - 0 1 " + tail);
        EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R b K - 0 1") << tail.size();
        const std::string glued = "4k3/8/8/8/8/8/8/4K2" + tail + " w K - 0 1";
        EXPECT_STREQ(readQuietly(*board, glued), "bad piece");
    }
}

TEST(Fen, WhiteSpaceOfAnyKindSeparatesWords) {
    auto board = std::make_unique<Board>();
    board->set("  4k3/8/8/8/8/8/8/4K2R\tb \t K   -\n3\xC2\xA0" "5  ");
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R b K - 3 5");
    // Without a move number the game ply of the previous position stays.
    board->set("4k3/8/8/8/8/8/8/4K2R\xE3\x80\x80w\xE2\x80\x83K -");
    EXPECT_EQ(board->toFen(), "4k3/8/8/8/8/8/8/4K2R w K - 0 5");
}

// A caret column computed from the text itself.
using Column = size_t (*)(const std::string&);

struct ErrorCase {
    ErrorCase(std::string t, std::string r, size_t c) : text(t), reason(r), column(c) {}
    ErrorCase(std::string t, std::string r, Column c) : text(t), reason(r), column(c(t)) {}
    std::string text;
    std::string reason;
    size_t column;
};

// Length of word 1 plus one: where the side word starts in a text of single blanks.
size_t sideColumn(const std::string& text) { return text.find(' ') + 1; }
// Lengths of words 1 to 3 plus three.
size_t enpassantColumn(const std::string& text) { return nth(text, ' ', 3) + 1; }

TEST(Fen, EveryErrorIsReportedWithItsCaretAndLeavesTheStartPosition) {
    const std::string s = start;
    const std::string placement = s.substr(0, s.find(' '));
    std::string badPiece = s;
    badPiece[42] = 'X';
    std::string badSide = s;
    badSide[44] = 'x';
    const std::string nineRanks = "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::string sevenRanks = "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const ErrorCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", "missing fields", size_t(0)},
        {"", "missing fields", size_t(0)},
        {"   ", "missing fields", size_t(0)},
        {badPiece, "bad piece", 42},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "file overflow", 18},
        {"rnbqkbnrp/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "file overflow", 8},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "missing square", 16},
        {sevenRanks, "missing squares", sevenRanks.find(' ')},
        {nineRanks, "rank overflow", nth(nineRanks, '/', 8)},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "missing squares", 42},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", "rank overflow", 43},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN# w KQkq - 0 1", "bad piece", 42},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN\xC3\xA9 w KQkq - 0 1", "bad piece", 42},
        {badSide, "bad player's turn", 44},
        {"  " + badSide, "bad player's turn", 44},
        {s.substr(0, 51) + "e9 0 1", "bad enpassant", 51},
        {s.substr(0, 51) + "j3 0 1", "bad enpassant", 51},
        {s.substr(0, 51) + "e 0 1", "bad enpassant", 51},
        // Positions the rest of the engine cannot play.
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "missing king", 17},
        {"4k3/8/8/8/8/8/8/8 b - - 0 1", "missing king", 17},
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "more than one king of a colour", 18},
        {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", "more than one king of a colour", 3},
        {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "side not to move in check", sideColumn},
        {"4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", "side not to move in check", sideColumn},
        {"8/8/8/8/8/8/8/3kK3 b - - 0 1", "side not to move in check", sideColumn},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", "impossible enpassant",
         enpassantColumn},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", "impossible enpassant",
         enpassantColumn},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq a1 0 1", "impossible enpassant",
         enpassantColumn},
        {"rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "impossible enpassant", enpassantColumn},
        {"rnbqkbnr/pppppppp/8/8/4N3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "impossible enpassant",
         enpassantColumn},
        {"rnbqkbnr/pppppppp/8/8/4p3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "impossible enpassant",
         enpassantColumn},
    };
    auto board = std::make_unique<Board>();
    for (const ErrorCase& c : cases) {
        board->set("4k3/8/8/8/8/8/8/4K2R w K - 9 40");
        const std::string err = setCapturing(*board, c.text);
        EXPECT_EQ(err, report(c.reason, c.text, c.column)) << c.text;
        EXPECT_EQ(board->toFen(), start) << c.text;
        EXPECT_EQ(board->plyOffset, 0);
        EXPECT_EQ(board->key(), board->computeKey());
    }
}

TEST(Fen, ErrorReportForABadSideHas44Dashes) {
    std::string text = start;
    text[44] = 'x';
    auto board = std::make_unique<Board>();
    const std::string err = setCapturing(*board, text);
    EXPECT_EQ(err, "error Bad FEN! bad player's turn:\n" + text + "\n" + std::string(44, '-') +
                       "^\n");
}

TEST(Diagram, StartPosition) {
    auto board = std::make_unique<Board>();
    EXPECT_EQ(board->toString(),
              "  a b c d e f g h\n"
              "8 ♜ ♞ ♝ ♛ ♚ ♝ ♞ ♜ 8\n"
              "7 ♟ ♟ ♟ ♟ ♟ ♟ ♟ ♟ 7\n"
              "6 . . . . . . . . 6\n"
              "5 . . . . . . . . 5\n"
              "4 . . . . . . . . 4\n"
              "3 . . . . . . . . 3\n"
              "2 ♙ ♙ ♙ ♙ ♙ ♙ ♙ ♙ 2\n"
              "1 ♖ ♘ ♗ ♕ ♔ ♗ ♘ ♖ 1\n"
              "  a b c d e f g h\n"
              "w KQkq move 1, fifty 0 [K:e1, k:e8]\n");
}

TEST(Diagram, StatusLine) {
    auto board = std::make_unique<Board>();
    board->set("4k3/8/8/8/8/8/8/4K3 w - - 5 12");
    const std::string diagram = board->toString();
    EXPECT_EQ(diagram.substr(diagram.rfind('\n', diagram.size() - 2) + 1),
              "w  move 12, fifty 5 [K:e1, k:e8]\n");
    board->set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b Kq e3 0 1");
    const std::string other = board->toString();
    EXPECT_EQ(other.substr(other.rfind('\n', other.size() - 2) + 1),
              "b Kq ep: e3 move 1, fifty 0 [K:e1, k:e8]\n");
}

}  // namespace
}  // namespace kovalt
