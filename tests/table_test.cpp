/*
 * Checks the runner's table output down to the character: number and clock formats, the header,
 * rows built from Engine::Info, pv text in SAN with move numbers, the best-move line and the
 * wrapping of long pvs. Each helper points a writer at a Capture's file and returns the text it
 * wrote, so a test compares whole strings. The pv tests also read the board's FEN before and
 * after, since pvText plays the moves on the board it is given and must take them back.
 */
#include "runner/table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "capture.hpp"
#include "util/score.hpp"

using namespace kovalt;

namespace {

using kovalt::testing::Capture;

// Ordinary values take ten characters: a seven-wide number, a one-letter suffix or a blank, and
// two blanks.
std::string pretty(double x) {
    Capture c;
    Engine::prettyNumber(x, c.file());
    return c.text();
}

std::string clock(double t) {
    Capture c;
    writeClock(c.file(), t);
    return c.text();
}

// Fills the pv in order from coordinate moves, with n ending as their count.
Line line(const std::vector<const char*>& moves) {
    Line pv{};
    for (const char* m : moves) pv.move[pv.n++] = fromPan(m);
    return pv;
}

std::string row(const Engine::Info& r, Board& board) {
    Capture c;
    writeTableRow(c.file(), r, board);
    return c.text();
}

}  // namespace

TEST(Table, PrettyNumbers) {
    // Up to 1000 a value stays whole. Above that it gets three decimals and the next suffix, so
    // 1001 gives 1.001K. T is the largest suffix, so 1e17 widens to 100000.000T. An infinity still
    // takes the T, and a NaN of either sign prints as nan with no suffix.
    EXPECT_EQ(pretty(999), "    999   ");
    EXPECT_EQ(pretty(1000), "   1000   ");
    EXPECT_EQ(pretty(1001), "  1.001K  ");
    EXPECT_EQ(pretty(123456), "123.456K  ");
    EXPECT_EQ(pretty(1.5e6), "  1.500M  ");
    EXPECT_EQ(pretty(2.5e9), "  2.500G  ");
    EXPECT_EQ(pretty(2e12), "  2.000T  ");
    EXPECT_EQ(pretty(INFINITY), "    infT  ");
    EXPECT_EQ(pretty(NAN), "    nan   ");
    EXPECT_EQ(pretty(-NAN), "    nan   ");
    EXPECT_EQ(pretty(1e17), "100000.000T  ");
}

TEST(Table, Clock) {
    EXPECT_EQ(clock(0), "00:00.000  ");
    EXPECT_EQ(clock(1.5), "00:01.500  ");
    EXPECT_EQ(clock(0.25), "00:00.250  ");
    // 3725.25 s is 1 h, 2 min and 5.25 s. 2147483.647 s is 24 days (2073600 s) plus 73883.647 s,
    // which is 20:31:23.647.
    EXPECT_EQ(clock(3725.25), "01:02:05.250  ");
    EXPECT_EQ(clock(90000), "1d 01:00:00.000  ");
    EXPECT_EQ(clock(2147483.647), "24d 20:31:23.647  ");
}

TEST(Table, Header) {
    Capture c;
    writeTableHeader(c.file());
    EXPECT_EQ(c.text(), "depth mpv score     nodes       time     speed  pv\n" + std::string(54, '-') + "\n");
}

TEST(Table, Rows) {
    auto board = std::make_unique<Board>();
    Engine::Info r;
    r.depth = 7;
    r.multiPv = 0;
    r.score = 35;
    r.nodes = 123456;
    r.time = 0.25;
    r.pv = line({"e2e4"});
    // A score of 35 shows as +0.35 pawns and multiPv 0 as 1. The speed is nodes over time: 123456
    // / 0.25 = 493824, shown as 493.824K.
    EXPECT_EQ(row(r, *board), "  7   1   +0.35  123.456K  00:00.250  493.824K  1.e4 \n");

    // The score column starts at offset 8. A mate in 5 plies is a mate in 3 moves; being mated in
    // 4 or 6 plies shows as -M-2 and -M-3.
    r.score = mateInPlies(5);
    EXPECT_EQ(row(r, *board).substr(8, 9), "  +M3    ");
    r.score = matedInPlies(4);
    EXPECT_EQ(row(r, *board).substr(8, 10), "  -M-2    ");
    r.score = matedInPlies(6);
    EXPECT_EQ(row(r, *board).substr(8, 10), "  -M-3    ");
    r.score = -1234;
    EXPECT_EQ(row(r, *board).substr(8, 9), " -12.34  ");

    // No pv: the row ends after the speed; a zero time gives an infinite speed.
    r.score = 0;
    r.pv = Line{};
    r.time = 0;
    // With zero time, 123456 nodes give an infinite speed. With zero nodes as well, 0 / 0 gives
    // nan.
    EXPECT_EQ(row(r, *board), "  7   1   +0.00  123.456K  00:00.000      infT  \n");
    r.nodes = 0;
    EXPECT_EQ(row(r, *board), "  7   1   +0.00        0   00:00.000      nan   \n");
    board->set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12");
    // With black to move on move 12, the number "12... " is written even though the pv is empty.
    EXPECT_EQ(row(r, *board), "  7   1   +0.00        0   00:00.000      nan   12... \n");

    r.depth = 1234;
    r.multiPv = 255;
    // Fields wider than their columns push the row out rather than being cut. multiPv 255 prints
    // as 256.
    EXPECT_EQ(row(r, *board).substr(0, 9), "1234 256 ");
}

// A bound is marked in front of its score, in the column of a blank where there is
// one; a score that fills its columns widens the row by the mark.
TEST(Table, BoundsAreMarkedBeforeTheScore) {
    auto board = std::make_unique<Board>();
    Engine::Info r;
    r.depth = 7;
    r.nodes = 1000;
    r.time = 1;
    const struct {
        int32_t score;
        Engine::Info::Bound bound;
        const char* column;
    } cases[] = {
        {35, Engine::Info::Bound::lower, " ≥+0.35  "},
        {-1234, Engine::Info::Bound::upper, "≤-12.34  "},
        {29000, Engine::Info::Bound::lower, "≥+290.00  "},
        {mateInPlies(5), Engine::Info::Bound::lower, " ≥+M3    "},
        {matedInPlies(24), Engine::Info::Bound::upper, " ≤-M-12    "},
        {mateInPlies(5), Engine::Info::Bound::exact, "  +M3    "},
    };
    for (const auto& c : cases) {
        r.score = c.score;
        r.bound = c.bound;
        const std::string text = row(r, *board);
        // The column is cut out up to the nodes field, found by its text, because the mark is a
        // multi-byte character and a fixed length would miss it. A score that fills its columns,
        // such as +290.00, gets the mark added in front and widens the row.
        EXPECT_EQ(text.substr(8, text.find("   1000   ") - 8), c.column) << c.score;
    }
}

TEST(Table, PvTextWithMoveNumbers) {
    auto board = std::make_unique<Board>();
    board->set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 12");
    const std::string fen = board->toFen();
    // White's moves get "N.", and the numbers follow the FEN's move counter, 12 then 13. The FEN
    // is the same after the walk.
    EXPECT_EQ(pvText(line({"e2e4", "e7e5", "g1f3"}), *board), "12.e4 e5 13.Nf3 ");
    EXPECT_EQ(board->toFen(), fen);
    board->set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12");
    EXPECT_EQ(pvText(line({"e7e5", "g1f3"}), *board), "12... e5 13.Nf3 ");
    board->set("r3k2r/ppp2ppp/2n5/3N4/8/8/PPP2PPP/R3K2R w KQkq - 0 1");
    // Check marks and queenside castling come out in SAN.
    EXPECT_EQ(pvText(line({"d5c7", "e8d8", "c7a8", "d8c8", "e1c1"}), *board), "1.Nxc7+ Kd8 2.Nxa8 Kc8 3.O-O-O ");
}

TEST(Table, IllegalPvMoveEndsTheSanWalk) {
    auto board = std::make_unique<Board>();
    const std::string fen = board->toFen();
    // The second e2e4 is illegal once e4 is played, so from there every move is written in
    // coordinates. The board is still set back, with ply 0.
    EXPECT_EQ(pvText(line({"e2e4", "e2e4", "g1f3"}), *board), "1.e4 e2e4 g1f3 ");
    EXPECT_EQ(board->toFen(), fen);
    EXPECT_EQ(board->ply, 0);
    // The null move 0000 also ends the SAN walk at once, and so does a black move with white to
    // play.
    EXPECT_EQ(pvText(line({"0000", "e2e4"}), *board), "0000 e2e4 ");
    EXPECT_EQ(pvText(line({"e7e5"}), *board), "e7e5 ");
    EXPECT_EQ(board->toFen(), fen);
    // A 128-move pv of legal moves walks all the way and comes back.
    Line shuffle{};
    while (shuffle.n < 128) {
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) shuffle.move[shuffle.n++] = fromPan(m);
    }
    // The four-move shuffle repeats 32 times. 128 plies make 64 moves, so the text ends "64.Ng1
    // Ng8 ".
    const std::string text = pvText(shuffle, *board);
    EXPECT_EQ(text.substr(text.size() - 11), "64.Ng1 Ng8 ");
    EXPECT_EQ(board->toFen(), fen);
}

TEST(Table, BestMoveLine) {
    auto board = std::make_unique<Board>();
    Capture c;
    // A legal move prints in SAN and an illegal one as the text it came with. A zero move prints
    // that text, or none when the text is empty.
    writeBestMoveLine(c.file(), fromPan("g1f3"), "g1f3", *board);
    writeBestMoveLine(c.file(), fromPan("e2e5"), "e2e5", *board);
    writeBestMoveLine(c.file(), 0, "0000", *board);
    writeBestMoveLine(c.file(), 0, "", *board);
    EXPECT_EQ(c.text(), "bestmove Nf3\nbestmove e2e5\nbestmove 0000\nbestmove none\n");
}

TEST(Table, FortyMovePvWraps) {
    auto board = std::make_unique<Board>();
    Line pv{};
    while (pv.n < 40)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) pv.move[pv.n++] = fromPan(m);
    const std::string text = pvText(pv, *board);
    ASSERT_EQ(text.substr(0, 30), "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 ");
    Capture c;
    writeWrapped(c.file(), text);
    const std::string wrapped = c.text();
    // Pieces end at the last blank before 72 characters; continuation lines start
    // with 48 blanks under the pv column.
    std::string expected, rest = text;
    bool first = true;
    while (!rest.empty()) {
        // A rest of at most 72 characters is one whole piece. Otherwise the break is the last
        // blank at index 71 or before, and that blank is dropped, so a piece holds at most 71
        // characters.
        size_t end = rest.size() <= 72 ? rest.size() : rest.rfind(' ', 71);
        if (!first) expected += std::string(48, ' ');
        expected += rest.substr(0, end) + "\n";
        rest = end < rest.size() ? rest.substr(end + 1) : "";
        first = false;
    }
    EXPECT_EQ(wrapped, expected);
    // The first piece ends after "7.Nf3 Nf6", and the next starts with the 48-blank indent.
    EXPECT_EQ(wrapped.substr(0, 72), "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 5.Nf3 Nf6 6.Ng1 Ng8 7.Nf3 Nf6\n  ");
    size_t pieces = 0;
    for (char ch : wrapped) pieces += ch == '\n';
    // The pv text is 211 characters (nine move pairs of 10 and eleven of 11), which needs three
    // pieces.
    EXPECT_EQ(pieces, 3u);
}

TEST(Table, WrappingEdges) {
    auto wrap = [](const std::string& text) {
        Capture c;
        writeWrapped(c.file(), text);
        return c.text();
    };
    // Even an empty text ends with a newline.
    EXPECT_EQ(wrap(""), "\n");
    EXPECT_EQ(wrap("1.e4 "), "1.e4 \n");
    // A word longer than a piece stands on its own line.
    const std::string longWord(80, 'x');
    // The text breaks after "a" because the next word cannot fit, and the 80-character word stands
    // whole on its own indented line.
    EXPECT_EQ(wrap("a " + longWord + " b "), "a\n" + std::string(48, ' ') + longWord + "\n" + std::string(48, ' ') + "b \n");
    // A text of exactly 72 characters ending in a blank stays one piece.
    const std::string exact = std::string(71, 'y') + " ";
    // 71 characters plus the blank is exactly 72, the most one piece takes whole.
    EXPECT_EQ(wrap(exact), exact + "\n");
    // One more character and it breaks at that blank.
    EXPECT_EQ(wrap(exact + "z "), std::string(71, 'y') + "\n" + std::string(48, ' ') + "z \n");
}
