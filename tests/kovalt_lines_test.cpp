// How the kovalt program reads the operations of a test line, end to end against the
// scripted engine: words, quoted text, tabs and a byte-order mark, promotions, and the
// faults of a line, each reported with its file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner_helpers.hpp"

using namespace kovalt::testing;

namespace {

const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// White promotes on e8; no promotion gives check.
const char* const promotion = "8/4P1k1/8/8/8/8/6K1/8 w - -";

// Answers every search at once with the move and a scored line.
std::string answering(const std::string& move) {
    return "on go\ninfo depth 3 score cp 25 time 40 nodes 4000 pv " + move + "\nbestmove " + move + "\n";
}

class KovaltLines : public ScriptedRun {
protected:
    // The summary's tallies: the last line of the output up to its nodes.
    static std::string tallies(const Outcome& r) {
        const auto out = lines(r.out);
        if (out.empty()) return "";
        const std::string& last = out.back();
        return last.substr(0, last.find(" nodes in "));
    }
};

}  // namespace

// A keyword inside quoted text is no operation, a tab or a NUL byte parts words as a
// blank does (some suites end every line with a NUL), and a byte-order mark before the
// first line is no part of it, on every pass.
TEST_F(KovaltLines, QuotedTextTabsNulBytesAndAByteOrderMark) {
    const std::string path = engine(answering("e2e4"));
    const std::string found = "found e4; expected = [\"e4\"]:  1 best moves found / 1 problems (100.00%);";
    const struct {
        std::string text;
        std::vector<std::string> options;
        std::string line;  // the first result lines
        std::string tallies;
    } cases[] = {
        {std::string(start) + " id \"sac0\"; bm e4; c0 \"e4=10, d4=5\";\n", {"-M"},
         found + "\nMEA: 10/10 (100.00%), 10/10 (100.00%)", "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        {std::string(start) + " c1 \"the bm d4 line is refuted\"; bm e4;\n", {}, found,
         "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        {std::string(start) + "\tbm\te4;\n", {}, found, "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        {std::string(start) + " bm e4" + '\0' + "\n", {}, found, "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        {std::string(start) + '\0' + "bm" + '\0' + "e4;" + '\0' + "c0 \"e4=10\";" + '\0' + "\n", {"-M"},
         found + "\nMEA: 10/10 (100.00%), 10/10 (100.00%)", "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        {"\xEF\xBB\xBF" + std::string(start) + " bm e4;\n", {"--loop", "2"}, found,
         "epd:  2 best moves found / 2 problems (100.00%); 8000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> arguments{"-e", path, "-f", file(c.text)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("for analysis\n" + c.line + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(tallies(r), c.tallies);
    }
}

// A promotion reads with or without "=", its letter in either case, in every operation.
TEST_F(KovaltLines, PromotionsWithoutTheEqualSign) {
    const std::string path = engine(answering("e7e8q"));
    const std::string p = promotion;
    const Outcome r = run({"-e", path, "-M", "-f",
                           file(p + " bm e8Q;\n" + p + " bm e8q+;\n" + p + " am e8=q;\n" + p + " c0 \"e8q=10, e8N=3\";\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(tallies(r), "epd:  2 best moves found / 2 problems (100.00%); 1 bad Moves found / 1 problems (100.00%); 16000");
    EXPECT_TRUE(r.out.ends_with(", MEA:10/10 (100.00%)\n")) << r.out;
}

// Each fault of a line is reported on standard error after the file and the line; a
// list none of whose moves reads asks nothing, and a position without a legal move is
// neither sent nor judged nor counted.
TEST_F(KovaltLines, EachFaultNamesItsFileAndLine) {
    const std::string path = engine(answering("e2e4"));
    const struct {
        std::string line;
        std::vector<std::string> faults;  // each after "FILE:2: "
        size_t searches;
        std::string tallies;
    } cases[] = {
        {std::string(start) + " bm Qh5 e4;", {"'Qh5' in bm is no legal move of this position"}, 1,
         "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        {std::string(start) + " bm Qh5;",
         {"'Qh5' in bm is no legal move of this position",
          "no move of bm is legal in this position: it is not counted as a bm problem"},
         1, "epd:  4000"},
        {std::string(start) + " am e4 Ke2;", {"'Ke2' in am is no legal move of this position"}, 1,
         "epd:  1 bad Moves found / 1 problems (100.00%); 4000"},
        {std::string(start) + " c0 \"Nc3, e4=10\";", {"'Nc3' in c0 has no \"=\" and no points: it is passed over"}, 1,
         "epd:  4000"},
        {std::string(start) + " c0 \"Qh5=10, e4=5\";", {"'Qh5' in c0 is no legal move of this position"}, 1,
         "epd:  4000"},
        {std::string(start) + " bm g1f3 e4;", {"'g1f3' in bm is coordinate text, not SAN: it is read as Nf3"}, 1,
         "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        // A pawn's move written as its two squares is coordinate text too.
        {std::string(start) + " bm e2e4;", {"'e2e4' in bm is coordinate text, not SAN: it is read as e4"}, 1,
         "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        // Points are read between double quotes only: a list without them is said to
        // give none, and the line's other operations are judged.
        {std::string(start) + " bm e4; c0 Nf3=10, e4=7;",
         {"'Nf3=10, e4=7' in c0 is not between double quotes: it gives no points"}, 1,
         "epd:  1 best moves found / 1 problems (100.00%); 4000"},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - bm e4; c0 \"e4=10\";",
         {"the side to move has no legal move (checkmate); it is neither sent to the engine nor judged"}, 0, "epd:  0"},
        {"k7/8/1Q6/8/8/8/8/7K b - - bm Ka7;",
         {"the side to move has no legal move (stalemate); it is neither sent to the engine nor judged"}, 0, "epd:  0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove(dir / "record.txt");
        const std::string epd = file("# one line\n" + c.line + "\n");
        const Outcome r = run({"-e", path, "-f", epd, "-M"});
        EXPECT_EQ(r.status, 0);
        std::string faults;
        for (const auto& f : c.faults) faults += epd + ":2: " + f + "\n";
        EXPECT_EQ(r.err, faults);
        EXPECT_EQ(count(received(), "go"), c.searches);
        EXPECT_EQ(tallies(r), c.tallies);
    }
}

// A castling field of file letters, as some interfaces write KQkq, names the rights of
// the rooks on those files: the line is read, and sent to the engine with KQkq. A file
// letter that names no castling this board can play, or a letter that is neither,
// makes the line one whose FEN does not read, reported with its file and line.
TEST_F(KovaltLines, CastlingFileLettersAreReadOrReportedWithTheirLine) {
    const std::string path = engine(answering("e1g1"));
    const std::string board = "r3k2r/8/8/8/8/8/8/R3K2R w ";
    const struct {
        std::string castling;
        std::string sent;    // the castling field sent to the engine
        std::string reason{};  // why the line does not read
        size_t letter = 0;   // where the letter refused stands in the field
    } cases[] = {
        {"HAha", "KQkq"},
        {"qH", "Kq"},
        {"BGbg", "", "castling rook not on the a- or h-file", 0},
        {"KxQ", "", "bad castling letter", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.castling);
        std::filesystem::remove(dir / "record.txt");
        const std::string line = board + c.castling + " - bm O-O;";
        const std::string epd = file("# one line\n" + line + "\n");
        const Outcome r = run({"-e", path, "-f", epd});
        EXPECT_EQ(r.status, 0);
        if (!c.sent.empty()) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(count(received(), "position fen " + board + c.sent + " - 0 1"), 1u);
            EXPECT_EQ(tallies(r), "epd:  1 best moves found / 1 problems (100.00%); 4000");
            continue;
        }
        EXPECT_EQ(r.err, "error Bad FEN! " + c.reason + ":\n" + line + "\n" + std::string(board.size() + c.letter, '-') +
                             "^\n" + epd + ":2: the FEN does not read (" + c.reason +
                             "); it is neither sent to the engine nor judged\n");
        EXPECT_EQ(count(received(), "go"), 0u);
        EXPECT_EQ(tallies(r), "epd:  0");
    }
}

// A move that fits two legal moves, or that text other than a check sign or an
// annotation follows, names no move: it is reported with the file and line, matches
// nothing, and the rest of the line is judged as it reads.
TEST_F(KovaltLines, AMoveThatIsNotExactlyOneMoveIsReportedAndNotRead) {
    const char* const knights = "4k3/8/8/8/8/8/8/1N2KN2 w - -";  // both knights reach d2
    const char* const italian = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
    const struct {
        std::string line;
        std::string answer;
        std::vector<std::string> faults;  // each after "FILE:1: "
        std::string tallies;
        std::string mea;  // the MEA line, when the line has "c0"
    } cases[] = {
        {std::string(knights) + " bm Nd2;", "f1d2",
         {"'Nd2' in bm fits more than one legal move (Nbd2, Nfd2): it is not read",
          "no move of bm is read: it is not counted as a bm problem"},
         "epd:  4000", ""},
        {std::string(knights) + " bm Kd2junk;", "e1d2",
         {"'Kd2junk' in bm has 'junk' after the move Kd2, which is no check sign and no annotation: it is not read",
          "no move of bm is read: it is not counted as a bm problem"},
         "epd:  4000", ""},
        {std::string(knights) + " bm Kd2junk Nd2 Ke7;", "e1d2",
         {"'Kd2junk' in bm has 'junk' after the move Kd2, which is no check sign and no annotation: it is not read",
          "'Nd2' in bm fits more than one legal move (Nbd2, Nfd2): it is not read",
          "'Ke7' in bm is no legal move of this position", "no move of bm is read: it is not counted as a bm problem"},
         "epd:  4000", ""},
        {std::string(knights) + " bm Nd2 Ke2;", "b1d2",
         {"'Nd2' in bm fits more than one legal move (Nbd2, Nfd2): it is not read"},
         "epd:  0 best moves found / 1 problems (0.00%); 4000", ""},
        {std::string(knights) + " am Nd2; bm Nfd2;", "f1d2",
         {"'Nd2' in am fits more than one legal move (Nbd2, Nfd2): it is not read",
          "no move of am is read: it is not counted as a am problem"},
         "epd:  1 best moves found / 1 problems (100.00%); 4000", ""},
        // A comma parts the moves of a list, as some suites write it: no text after a move.
        {std::string(italian) + " bm Bc4, Bb5;", "f1b5", {}, "epd:  1 best moves found / 1 problems (100.00%); 4000",
         ""},
        {std::string(italian) + " bm Bb5zz Bc4;", "f1b5",
         {"'Bb5zz' in bm has 'zz' after the move Bb5, which is no check sign and no annotation: it is not read"},
         "epd:  0 best moves found / 1 problems (0.00%); 4000", ""},
        {std::string(italian) + " bm Bb5+!?; c0 \"Bb5=10; Bc4=7, d4=5\";", "f1b5",
         {"'Bb5=10; Bc4' in c0 has '=10; Bc4' after the move Bb5, which is no check sign and no annotation: it is "
          "not read"},
         "epd:  1 best moves found / 1 problems (100.00%); 4000", "MEA: 0/7 (0.00%), 0/7 (0.00%)"},
        {std::string(italian) + " c0 \"Bb5=10; Bc4=7, d4=5\";", "d2d4",
         {"'Bb5=10; Bc4' in c0 has '=10; Bc4' after the move Bb5, which is no check sign and no annotation: it is "
          "not read"},
         "epd:  4000", "MEA: 5/7 (71.43%), 5/7 (71.43%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string epd = file(c.line + "\n");
        const Outcome r = run({"-e", engine(answering(c.answer)), "-f", epd, "-M"});
        EXPECT_EQ(r.status, 0);
        std::string faults;
        for (const auto& f : c.faults) faults += epd + ":1: " + f + "\n";
        EXPECT_EQ(r.err, faults);
        EXPECT_EQ(tallies(r), c.tallies);
        if (!c.mea.empty()) {
            EXPECT_NE(r.out.find("\n" + c.mea + "\n"), std::string::npos) << r.out;
        }
    }
}

// Long algebraic text, the origin square before a '-' or an 'x' and the target, reads
// as the move it writes: a piece's move, a pawn's push or capture (a pawn that changes
// its file captures), a promotion in each of its forms, and, without the piece letter,
// coordinate text, which is noted. Where no legal move fits, it is said so; text that is
// not a move form is said not to read.
TEST_F(KovaltLines, LongAlgebraicReadsAsTheMoveItWrites) {
    const char* const board = "4k3/8/8/3p4/2P1P3/8/8/1N2KN1R w K -";
    const char* const promotion = "3r3k/4P3/8/8/8/8/8/4K3 w - -";
    const struct {
        const char* fen;
        std::string bm;
        std::string answer;
        std::string san;                  // the answer in the result line
        std::vector<std::string> faults;  // each after "FILE:1: "
    } cases[] = {
        {board, "Nb1-d2", "b1d2", "Nbd2", {}},
        {board, "e4-e5", "e4e5", "e5", {}},
        {board, "Rh1-h8+", "h1h8", "Rh8+", {}},
        {board, "Nb1xd2", "b1d2", "Nbd2", {}},
        {board, "e4xd5", "e4d5", "exd5", {}},
        {board, "e4-d5", "e4d5", "exd5", {}},
        {board, "c4-d5", "c4d5", "cxd5", {}},
        {board, "Nf1-d2", "f1d2", "Nfd2", {}},
        {board, "Rh1-h5", "h1h5", "Rh5", {}},
        {board, "b1-d2", "b1d2", "Nbd2", {"'b1-d2' in bm is coordinate text, not SAN: it is read as Nbd2"}},
        {promotion, "e7-e8=Q+", "e7e8q", "e8=Q+", {}},
        {promotion, "e7-e8Q", "e7e8q", "e8=Q+", {}},
        {promotion, "e7xd8=N", "e7d8n", "exd8=N", {}},
        {promotion, "e7-d8q", "e7d8q", "exd8=Q+", {}},
        // A move that reads and is not legal here, and text that is no move.
        {board, "Nb1-b3 Rh1-h8+", "h1h8", "Rh8+", {"'Nb1-b3' in bm is no legal move of this position"}},
        {board, "e4-e6 Nb1-d2", "b1d2", "Nbd2", {"'e4-e6' in bm is no legal move of this position"}},
        {board, "Nb1- Nb1-d2", "b1d2", "Nbd2", {"'Nb1-' in bm does not read as a move"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bm);
        const std::string epd = file(std::string(c.fen) + " bm " + c.bm + ";\n");
        const Outcome r = run({"-e", engine(answering(c.answer)), "-f", epd});
        EXPECT_EQ(r.status, 0);
        std::string faults;
        for (const auto& f : c.faults) faults += epd + ":1: " + f + "\n";
        EXPECT_EQ(r.err, faults);
        EXPECT_NE(r.out.find("\nfound " + c.san + "; expected = ["), std::string::npos) << r.out;
        EXPECT_EQ(tallies(r), "epd:  1 best moves found / 1 problems (100.00%); 4000");
    }
}
