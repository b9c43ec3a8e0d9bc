/*
 * Tests the judging of EPD test lines. The tests cover the texts of tallies and MEA scores, how
 * operation values are read from a line, and how an engine's move is judged against the line's bm,
 * am, dm and c0 operations. They also cover how faulty operation words are reported and what the
 * summary and total lines hold. Each judging goes through judgeLine, which sets a fresh board from
 * the line and returns what the judge wrote to a captured file. Faults go to judge.report, a
 * separate file with a place prefix. The tallies and sums of one Judge run on from line to line
 * until its summary or total is written.
 */
#include "runner/judge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "board/board.hpp"
#include "runner/text.hpp"
#include "util/convert.hpp"
#include "util/score.hpp"
#include "capture.hpp"

using namespace kovalt;

namespace {

using kovalt::testing::Capture;

// Only the four position fields of an EPD line, with no move counters, so that operations such as
// " bm e4;" can be appended directly.
const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// White mates in one with Qb7.
const char* const kq = "k7/8/2K5/8/8/8/8/1Q6 w - -";

// Fixed time 1, 1000 nodes and depth 10 make the sums easy to trace: four judged lines give 4000
// nodes and a depth sum of 40.
Engine::Info record(int32_t score = 20, double lockTime = 0.5) {
    Engine::Info r;
    r.score = score;
    r.lockTime = lockTime;
    r.time = 1;
    r.nodes = 1000;
    r.depth = 10;
    return r;
}

struct Judged {
    std::string out;
    Judge judge;
};

// Judges one line with the engine's coordinate move; the board is set from the line.
std::string judgeLine(Judge& judge, const std::string& line, const char* move, const Engine::Info& r = record(),
                      bool quiet = false, bool MEA = false, bool bonus = false) {
    // The board is set from the whole line, operations included, and the same line goes to judge
    // so that it can read those operations.
    auto board = std::make_unique<Board>();
    board->set(line);
    // Only what the judge writes to this file is returned. Fault reports go to judge.report.file
    // instead.
    Capture capture;
    // The coordinate text is passed both as the move and as the engine's own word. A word that is
    // no legal move is then written back exactly as given, for example "found e2e5".
    judge.judge(fromPan(move), move, line, *board, r, quiet, MEA, bonus, capture.file());
    return capture.text();
}

// A fresh Judge for each call, so the tally always reads "/ 1 problems".
std::string judgeLine(const std::string& line, const char* move, const Engine::Info& r = record()) {
    Judge judge;
    return judgeLine(judge, line, move, r);
}

}  // namespace

// The first of the three counts never shows, and a tally with no problems gives no text, as {5, 0,
// 0} shows. {0, 3, 1} gives 3 found of 3 + 1 = 4, or 75.00%. A maximum of 0 gives "none", and a
// NaN prints as "nan" whatever its sign.
TEST(Judge, TallyAndMeaTexts) {
    EXPECT_EQ(tallyText({0, 3, 1}, "best moves"), " 3 best moves found / 4 problems (75.00%);");
    EXPECT_EQ(tallyText({5, 0, 0}, "mates"), "");
    EXPECT_EQ(tallyText({0, 0, 3}, "bad Moves"), " 0 bad Moves found / 3 problems (0.00%);");
    EXPECT_EQ(meaText(5, 10), "5/10 (50.00%)");
    EXPECT_EQ(meaText(5, 0), "none");
    EXPECT_EQ(meaText(NAN, 30), "nan/30 (nan%)");
    EXPECT_EQ(meaText(-NAN, 30), "nan/30 (nan%)");
}

// A value is the text after the opcode up to the next ';', with its blanks kept. Without a ';' it
// runs to the end of the line ("x bm e4" gives " e4"). An opcode with nothing after it gives the
// empty text.
TEST(Judge, OperationValues) {
    const std::string line = std::string(start) + " bm Nf3 e4; am  d4 ; dm 3; c0 \"e4=10\"; id \"x bm y\";";
    EXPECT_EQ(operationValue(line, "bm"), " Nf3 e4");
    EXPECT_EQ(operationValue(line, "am"), "  d4 ");
    EXPECT_EQ(operationValue(line, "dm"), " 3");
    EXPECT_EQ(operationValue(line, "c0"), " \"e4=10\"");
    EXPECT_EQ(operationValue(line, "id"), " \"x bm y\"");
    EXPECT_EQ(operationValue("x bm e4", "bm"), " e4");
    EXPECT_EQ(operationValue("x bm ", "bm"), " ");
    EXPECT_EQ(operationValue("x bm", "bm"), "");
    EXPECT_EQ(operationValue("c0", "c0"), "");
    EXPECT_EQ(operationValue("", "dm"), "");
}

// An operation is a word of its own outside quoted text; a tab parts words as a blank
// does, and ';' inside quoted text ends no operation.
TEST(Judge, OperationsAreWordsOutsideQuotedText) {
    // Each case holds the operations appended to the start position, the opcode looked up and the
    // value expected.
    const struct {
        std::string ops;
        const char* opcode;
        const char* value;
    } cases[] = {
        {" id \"sac0\"; bm e4; c0 \"e4=10, d4=5\";", "c0", " \"e4=10, d4=5\""},
        {" c1 \"the bm d4 line is refuted\"; bm e4;", "bm", " e4"},
        {" c1 \"the bm d4 line is refuted\";", "bm", ""},
        {"\tbm\te4;", "bm", "\te4"},
        {" id \"a; bm d4\"; bm e4;", "bm", " e4"},
        {" c0 \"e4=10; d4=5\"; id \"x\";", "c0", " \"e4=10; d4=5\""},
        {" id \"x\";bm e4;", "bm", " e4"},
        {" c0\"e4=10\";", "c0", "\"e4=10\""},
        {" sac0 \"e4=10\"; abm e4; bmx e4;", "c0", ""},
        {" sac0 \"e4=10\"; abm e4; bmx e4;", "bm", ""},
        // A '"' that no other closes quotes nothing.
        {" id \"unclosed; bm e4;", "bm", " e4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(operationValue(std::string(start) + c.ops, c.opcode), c.value) << c.ops << " " << c.opcode;
}

// A bm hit counts as found. An am hit also counts as "found", as a bad move found, so playing d4
// against "am e4 d4" scores 1 of 1. A line with neither operation writes only the move.
TEST(Judge, BestAndAvoidMoves) {
    EXPECT_EQ(judgeLine(std::string(start) + " bm Nf3 e4;", "e2e4"),
              "found e4; expected = [\"Nf3\", \"e4\"]:  1 best moves found / 1 problems (100.00%);\n");
    EXPECT_EQ(judgeLine(std::string(start) + " bm Nf3;", "e2e4"),
              "found e4; expected = [\"Nf3\"]:  0 best moves found / 1 problems (0.00%);\n");
    EXPECT_EQ(judgeLine(std::string(start) + " am e4 d4;", "d2d4"),
              "found d4; unexpected = [\"e4\", \"d4\"]:  1 bad Moves found / 1 problems (100.00%);\n");
    EXPECT_EQ(judgeLine(std::string(start) + " id \"nothing\";", "g1f3"), "found Nf3: \n");
}

// The last line's tally shows the running counts: three e4 answers out of four lines give 3 of 4,
// or 75%. avoid.absent is 4 because no line holds an am operation, and so no line is an am
// problem.
TEST(Judge, TalliesRunOn) {
    Judge judge;
    const std::string line = std::string(start) + " bm e4;";
    judgeLine(judge, line, "e2e4");
    judgeLine(judge, line, "e2e4");
    judgeLine(judge, line, "d2d4");
    EXPECT_EQ(judgeLine(judge, line, "e2e4"),
              "found e4; expected = [\"e4\"]:  3 best moves found / 4 problems (75.00%);\n");
    EXPECT_EQ(judge.positions, 4u);
    EXPECT_EQ(judge.nodes, 4000);
    EXPECT_EQ(judge.depth, 40);
    EXPECT_EQ(judge.best.absent, 0u);
    EXPECT_EQ(judge.avoid.absent, 4u);
}

// All four words name the same knight capture: without a check sign, with one, as coordinate text,
// and with a file that is not needed.
TEST(Judge, MessySuitesCompareMovesNotText) {
    const char* fork = "r3k2r/ppp2ppp/2n5/3N4/8/8/PPP2PPP/R3K2R w KQkq -";
    // No check sign, a check sign, coordinate text: all name the same move.
    for (const char* bm : {"Nxc7", "Nxc7+", "d5c7", "Ndxc7"})
        EXPECT_NE(judgeLine(std::string(fork) + " bm " + bm + ";", "d5c7").find(" 1 best moves found"),
                  std::string::npos)
            << bm;
    const char* promotion = "8/4P1k1/8/8/8/8/6K1/8 w - -";
    // The expected list echoes each operation word as written, while "found" always gives the
    // board's own SAN, "e8=Q".
    for (const char* bm : {"e8=Q", "e8Q", "e8q+"})
        EXPECT_EQ(judgeLine(std::string(promotion) + " bm " + bm + ";", "e7e8q"),
                  std::string("found e8=Q; expected = [\"") + bm + "\"]:  1 best moves found / 1 problems (100.00%);\n");
}

// Each move word that names no legal move is reported once with the line's place; a
// list none of whose words reads asks nothing, and the position is no problem of its
// kind. That no move of the list is legal is said only when each of its words read as a
// move that is not legal here.
TEST(Judge, MovesThatDoNotReadAreReported) {
    // Each case holds the operations, the engine's move, the judge's output and the fault text
    // expected.
    const struct {
        std::string ops;
        const char* move;
        const char* out;
        const char* faults;
    } cases[] = {
        {" bm Qh5 e4;", "e2e4", "found e4; expected = [\"Qh5\", \"e4\"]:  1 best moves found / 1 problems (100.00%);\n",
         "t.epd:4: 'Qh5' in bm is no legal move of this position\n"},
        {" bm Qh5 e5;", "e2e4", "found e4: \n",
         "t.epd:4: 'Qh5' in bm is no legal move of this position\n"
         "t.epd:4: 'e5' in bm is no legal move of this position\n"
         "t.epd:4: no move of bm is legal in this position: it is not counted as a bm problem\n"},
        {" bm Nf3zz;", "g1f3", "found Nf3: \n",
         "t.epd:4: 'Nf3zz' in bm has 'zz' after the move Nf3, which is no check sign and no annotation: it is not "
         "read\n"
         "t.epd:4: no move of bm is read: it is not counted as a bm problem\n"},
        {" bm Qh5 hello;", "e2e4", "found e4: \n",
         "t.epd:4: 'Qh5' in bm is no legal move of this position\n"
         "t.epd:4: 'hello' in bm does not read as a move\n"
         "t.epd:4: no move of bm is read: it is not counted as a bm problem\n"},
        {" am Ke2; bm e4;", "e2e4", "found e4; expected = [\"e4\"]:  1 best moves found / 1 problems (100.00%);\n",
         "t.epd:4: 'Ke2' in am is no legal move of this position\n"
         "t.epd:4: no move of am is legal in this position: it is not counted as a am problem\n"},
        {" bm g1f3;", "g1f3", "found Nf3; expected = [\"g1f3\"]:  1 best moves found / 1 problems (100.00%);\n",
         "t.epd:4: 'g1f3' in bm is coordinate text, not SAN: it is read as Nf3\n"},
        {" c0 \"Qh5=10, Nc3, e4=5\";", "e2e4", "found e4: \nMEA: 5/10 (50.00%), 5/10 (50.00%)\n",
         "t.epd:4: 'Qh5' in c0 is no legal move of this position\n"
         "t.epd:4: 'Nc3' in c0 has no \"=\" and no points: it is passed over\n"},
    };
    // When every word of a list fails, the report says "no move ... is legal" if each word read as
    // a move. It says "no move ... is read" once any word fails to read, as "hello" does. In the
    // coordinate case the expected list keeps "g1f3" as written.
    for (const auto& c : cases) {
        Judge judge;
        Capture faults;
        // Every fault line starts with this prefix, which stands for the line's place in its file.
        judge.report = {faults.file(), "t.epd:4: "};
        // c0 is read only in MEA mode, so only the c0 case turns it on.
        const bool mea = c.ops.starts_with(" c0");
        EXPECT_EQ(judgeLine(judge, std::string(start) + c.ops, c.move, record(), false, mea, false), c.out) << c.ops;
        EXPECT_EQ(faults.text(), c.faults) << c.ops;
        // Each line lands in exactly one of the three bm counts, even when none of its words read;
        // it then counts as absent.
        EXPECT_EQ(judge.best.found + judge.best.missed + judge.best.absent, 1u);
    }
}

// The stderr capture only swallows what is written there while an answer that is no legal move is
// judged. Such an answer counts as missed.
TEST(Judge, AnAnswerThatIsNoLegalMoveIsWrittenAsTheEngineWroteIt) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(judgeLine(std::string(start) + " bm e4 e5;", "e2e5"),
              "found e2e5; expected = [\"e4\", \"e5\"]:  0 best moves found / 1 problems (0.00%);\n");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(judgeLine(std::string(start) + " bm e4;", "0000"),
              "found 0000; expected = [\"e4\"]:  0 best moves found / 1 problems (0.00%);\n");
    // Move 0 matches nothing, not even an operation move that reads as 0.
    ::testing::internal::CaptureStderr();
    // Nf6 is Black's move while White is to move, so it reads as 0. The engine's 0000 still does
    // not match it.
    EXPECT_NE(judgeLine(std::string(start) + " bm e4 Nf6;", "0000").find(" 0 best moves found"), std::string::npos);
    ::testing::internal::GetCapturedStderr();
}

// The engine's move is always b1b7, so only the score decides each verdict. A mate of 2 against dm
// 3 is "better" and still counts as found. A mate of 5 is not found and shows its length, while a
// mate of 13 shows none.
TEST(Judge, MateParts) {
    struct Case {
        const char* dm;
        int32_t score;
        const char* part;
    } cases[] = {
        {"3", Engine::mateCode(2), "; mate in 3, better found in 2:  1 mates found"},
        {"3", Engine::mateCode(3), "; mate in 3, found in 3:  1 mates found"},
        {"3", Engine::mateCode(5), "; mate in 3, not found in 5:  0 mates found"},
        {"3", Engine::mateCode(13), "; mate in 3, not found:  0 mates found"},
        {"3", 250, "; mate in 3, not found:  0 mates found"},
        {"3", Engine::Info::noScore, "; mate in 3, not found:  0 mates found"},
        {" 3 ", Engine::mateCode(3), "; mate in 3, found in 3:  1 mates found"},
        // A mate of the wrong side is no mate found, however short.
        {"1", Engine::mateCode(-1), "; mate in 1, not found:  0 mates found"},
        {"3", Engine::mateCode(-2), "; mate in 3, not found:  0 mates found"},
        // A centipawn score is never a mate, however large.
        {"3", maxStaticScore, "; mate in 3, not found:  0 mates found"},
    };
    // The expected percent is 100.00 exactly when the case's part says one mate was found.
    for (const auto& c : cases) {
        const std::string out = judgeLine(std::string(kq) + " dm " + c.dm + ";", "b1b7", record(c.score));
        EXPECT_EQ(out, std::string("found Qb7#") + c.part + " / 1 problems (" +
                           (std::string(c.part).find(" 1 mates") != std::string::npos ? "100.00" : "0.00") + "%);\n")
            << c.dm << " " << c.score;
    }
}

// A dm value that fails is quoted trimmed: " " gives '' and " -3 " gives '-3'. It adds one to
// mate.absent and gives no mate verdict, while the bm part of the same line is judged as usual.
// "-2147483648" reads as a number but is not positive. "99999999999" does not read at all.
TEST(Judge, MateNumberThatIsNoPositiveCountIsReportedAndGivesNoVerdict) {
    const std::string noCount = "' in dm is not a number of moves: no mate verdict for this position\n";
    const std::string notPositive = "' in dm is not a positive number of moves: no mate verdict for this position\n";
    const struct {
        const char* dm;
        std::string fault;
    } cases[] = {
        {"x", "x" + noCount},
        {"99999999999", "99999999999" + noCount},
        {" ", noCount},
        {"1.5", "1.5" + noCount},
        {"+-2", "+-2" + noCount},
        {"0", "0" + notPositive},
        {" -3 ", "-3" + notPositive},
        {"-2147483648", "-2147483648" + notPositive},
    };
    for (const auto& c : cases) {
        Judge judge;
        Capture faults;
        judge.report = {faults.file(), "t.epd:7: "};
        const std::string line = std::string(kq) + " bm Qb7#; dm " + c.dm + ";";
        EXPECT_EQ(judgeLine(judge, line, "b1b7", record(Engine::mateCode(-1))),
                  "found Qb7#; expected = [\"Qb7#\"]:  1 best moves found / 1 problems (100.00%);\n")
            << c.dm;
        EXPECT_EQ(faults.text(), "t.epd:7: '" + c.fault);
        EXPECT_EQ(judge.mate.absent, 1u);
        EXPECT_EQ(judge.mate.found + judge.mate.missed, 0u);
    }
}

// Quiet mode writes no line for the position but counts it in every tally. With one position the
// summary shows 1000 nodes in 1.000 s, so 1000 nps, and means of depth 10 and lock time 0.5 s. The
// engine avoided Qb2, so am counts 1 missed.
TEST(Judge, QuietCountsEverythingAndWritesNothing) {
    Judge judge;
    const std::string line = "k7/8/2K5/8/8/8/8/1Q6 w - - bm Qb7#; am Qb2; dm 1; c0 \"Qb7=10\";";
    EXPECT_EQ(judgeLine(judge, line, "b1b7", record(Engine::mateCode(1)), true, true, false), "");
    EXPECT_EQ(judge.best.found, 1u);
    EXPECT_EQ(judge.avoid.missed, 1u);
    EXPECT_EQ(judge.mate.found, 1u);
    EXPECT_EQ(judge.achieved, 10);
    EXPECT_EQ(judge.maximum, 10);
    Capture summary;
    judge.writeSummary(true, summary.file());
    EXPECT_EQ(summary.text(),
              "------------------------------------------------------------------\n"
              "epd:  1 best moves found / 1 problems (100.00%); 0 bad Moves found / 1 problems (0.00%); 1 mates found / "
              "1 problems (100.00%); 1000 nodes in 1.000s (1000 nps), depth = 10.00, locktime = 0.500s, MEA:10/10 "
              "(100.00%)\n");
}

// With only dm on the line, the output holds no expected or unexpected list.
TEST(Judge, OnlyAMateOperation) {
    EXPECT_EQ(judgeLine("k7/8/2K5/8/8/8/8/1Q6 w - - dm 1;", "b1b7", record(Engine::mateCode(1))),
              "found Qb7#; mate in 1, found in 1:  1 mates found / 1 problems (100.00%);\n");
}

// Each line shows its own score and then the running total. The maximum is the highest item's
// points: 10 for Nf3 here. e4 gives 5/10. Nf3 then gives 10/10 and raises the total to 15/20. A
// move with no item scores 0, giving 15/30. A line without c0 shows "none" and leaves the total as
// it was.
TEST(Judge, MeaScore) {
    const std::string line = std::string(start) + " c0 \"Nf3=10, e4=5, d4=3\";";
    Judge judge;
    EXPECT_EQ(judgeLine(judge, line, "e2e4", record(), false, true, false),
              "found e4: \nMEA: 5/10 (50.00%), 5/10 (50.00%)\n");
    EXPECT_EQ(judgeLine(judge, line, "g1f3", record(), false, true, false),
              "found Nf3: \nMEA: 10/10 (100.00%), 15/20 (75.00%)\n");
    EXPECT_EQ(judgeLine(judge, line, "a2a3", record(), false, true, false),
              "found a3: \nMEA: 0/10 (0.00%), 15/30 (50.00%)\n");
    // No c0: nothing counts and the line's text is empty.
    EXPECT_EQ(judgeLine(judge, std::string(start) + " bm e4;", "e2e4", record(), false, true, false),
              "found e4; expected = [\"e4\"]:  1 best moves found / 1 problems (100.00%);\nMEA: none, 15/30 (50.00%)\n");
}

// An item splits at its last '=', so "e8=Q=10" keeps the promotion sign in the move. The move and
// points texts keep their blanks. Items are read only from quoted text, so an unquoted "e4=10"
// gives no items.
TEST(Judge, MeaItems) {
    // A blank item (a comma too many) is no item; one without "=" has no points.
    const auto items = meaItems(" \"e8=Q=10, e8=N=3 ,Kf3, d4 = 2,\"");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].move, "e8=Q");
    EXPECT_EQ(items[0].points, "10");
    EXPECT_EQ(items[1].move, " e8=N");
    EXPECT_EQ(items[2].move, "Kf3");
    EXPECT_FALSE(items[2].hasPoints);
    EXPECT_EQ(items[3].move, " d4 ");
    EXPECT_EQ(items[3].points, " 2");
    EXPECT_TRUE(items[3].hasPoints);
    EXPECT_TRUE(meaItems("e4=10").empty());
    // Items run together without their comma are still told apart.
    const auto runTogether = meaItems("\"Bb5=10 Bc4=8, d4=8 Nc3 = 6 e8=Q=5  e8=R = 4 Kf3\"");
    ASSERT_EQ(runTogether.size(), 7u);
    const char* moves[] = {"Bb5", "Bc4", " d4", "Nc3 ", "e8=Q", "e8=R ", "Kf3"};
    const char* points[] = {"10 ", "8", "8 ", " 6 ", "5  ", " 4 ", ""};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(runTogether[i].move, moves[i]) << i;
        EXPECT_EQ(runTogether[i].points, points[i]) << i;
        EXPECT_EQ(runTogether[i].hasPoints, i < 6) << i;
    }
    EXPECT_EQ(meaItems("\"e4=10").size(), 1u);

    const std::string line = "8/4P1k1/8/8/8/8/6K1/8 w - - c0 \"e8=Q=10, e8=N=3, Kf3\";";
    Judge judge;
    Capture faults;
    judge.report = {faults.file(), "t.epd:2: "};
    // The item "e8=N" matches the move, even though the board writes it "e8=N+". The move scores 3
    // against a maximum of 10.
    EXPECT_EQ(judgeLine(judge, line, "e7e8n", record(), false, true, false),
              "found e8=N+: \nMEA: 3/10 (30.00%), 3/10 (30.00%)\n");
    EXPECT_EQ(faults.text(), "t.epd:2: 'Kf3' in c0 has no \"=\" and no points: it is passed over\n");
}

TEST(Judge, MeaItemWithUnreadablePointsIsReportedAndPassedOver) {
    Judge judge;
    Capture faults;
    judge.report = {faults.file(), "t.epd:3: "};
    // Points that do not read, as where c0 holds free text with "=" in it.
    const std::string line =
        "8/4P1k1/8/8/8/8/6K1/8 w - - c0 \"e8=Q=ten, Kf3=7, game = Smith - Jones, e8=R=99999999999, e8=N=2\";";
    // Every item whose points fail to read is reported and dropped, e8=Q among them, so the Queen
    // promotion scores 0. Of the items left, Kf3=7 is the highest, so the maximum is 7.
    EXPECT_EQ(judgeLine(judge, line, "e7e8q", record(), false, true, false),
              "found e8=Q: \nMEA: 0/7 (0.00%), 0/7 (0.00%)\n");
    EXPECT_EQ(faults.text(),
              "t.epd:3: 'ten' in c0 is not a number of points: the item 'e8=Q=ten' is passed over\n"
              "t.epd:3: 'Smith - Jones' in c0 is not a number of points: the item ' game = Smith - Jones' is "
              "passed over\n"
              "t.epd:3: '99999999999' in c0 is not a number of points: the item ' e8=R=99999999999' is passed over\n");
    // The second judging gives 2/7 for this line and 2/14 over both lines.
    EXPECT_EQ(judgeLine(judge, line, "e7e8n", record(), false, true, false),
              "found e8=N+: \nMEA: 2/7 (28.57%), 2/14 (14.29%)\n");
    // Outside MEA mode c0 is not read at all.
    Capture none;
    judge.report.file = none.file();
    judgeLine(judge, line, "e7e8n");
    EXPECT_EQ(none.text(), "");
}

// With a move time of 10 s and the bonus on, the points are scaled by a factor of lock time: 3 at
// 0.1 s or less, 1 at 8 s or more, and 2 at the geometric mean of the two. The maximum is scaled
// by 3 as well: e4's 5 points give 15/30 when fast and 5/30 when slow.
TEST(Judge, MeaTimeBonus) {
    const std::string line = std::string(start) + " c0 \"Nf3=10, e4=5, d4=3\";";
    struct Case {
        double lockTime;
        const char* text;
    } cases[] = {
        {0.05, "MEA: 15/30 (50.00%)"},
        {0.1, "MEA: 15/30 (50.00%)"},
        {8.0, "MEA: 5/30 (16.67%)"},
        {9.5, "MEA: 5/30 (16.67%)"},
    };
    for (const auto& c : cases) {
        Judge judge;
        judge.mea = computeMeaConstants(10.0);
        const std::string out = judgeLine(judge, line, "e2e4", record(20, c.lockTime), false, true, true);
        EXPECT_NE(out.find(c.text), std::string::npos) << c.lockTime << out;
    }
    const MeaConstants mea = computeMeaConstants(10.0);
    EXPECT_NEAR(mea.factor(0.1), 3, 1e-12);
    EXPECT_NEAR(mea.factor(8), 1, 1e-12);
    EXPECT_NEAR(mea.factor(std::sqrt(0.1 * 8)), 2, 1e-12);

    // Without a move time the factor is not a number.
    Judge judge;
    // With an infinite move time the factor is nan, so a scoring move gives nan. a3, which scores
    // 0, still shows 0, but the running total stays nan once it holds a nan.
    judge.mea = computeMeaConstants(INFINITY);
    EXPECT_EQ(judgeLine(judge, line, "e2e4", record(), false, true, true),
              "found e4: \nMEA: nan/30 (nan%), nan/30 (nan%)\n");
    EXPECT_EQ(judgeLine(judge, line, "a2a3", record(), false, true, true),
              "found a3: \nMEA: 0/30 (0.00%), nan/60 (nan%)\n");
}

TEST(Judge, SummaryWithoutPositionsAndTotal) {
    Judge judge;
    // Nothing judged: every mean and the speed are 0, never nan.
    Capture none;
    judge.writeSummary(false, none.file());
    EXPECT_EQ(none.text(),
              "------------------------------------------------------------------\n"
              "epd:  0 nodes in 0.000s (0 nps), depth = 0.00, locktime = 0.000s\n");
    Capture mea;
    judge.writeSummary(true, mea.file());
    // substr(67) drops the line of dashes and its newline.
    EXPECT_EQ(mea.text().substr(67), "epd:  0 nodes in 0.000s (0 nps), depth = 0.00, locktime = 0.000s, MEA:none\n");
    Capture emptyTotal;
    judge.writeTotal(emptyTotal.file());
    EXPECT_EQ(emptyTotal.text(), "total: 0 nodes in 0.000s : 0 nps, depth = 0.00, avg time = 0.000s\n");

    judge.positions = 2;
    judge.nodes = 3000;
    judge.time = 0;
    judge.depth = 15;
    judge.lockTime = 0.5;
    Capture total;
    judge.writeTotal(total.file());
    // Means are taken over the positions: depth 15/2 = 7.50 and lock time 0.5/2 = 0.250 s. 3000
    // nodes in zero time give "inf nps", while the empty judge above gives 0.
    EXPECT_EQ(total.text(), "total: 3000 nodes in 0.000s : inf nps, depth = 7.50, avg time = 0.250s\n");
}
