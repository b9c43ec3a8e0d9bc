// PGN written by the match runner, and read back.
#include <gtest/gtest.h>

#include <memory>

#include "board/board.hpp"
#include "board/move.hpp"
#include "match/game.hpp"
#include "match/pgn.hpp"
#include "util/score.hpp"

using namespace kovalt;
using namespace kovalt::match;

namespace {

// Turns coordinate moves into Move values by playing them from fen, so each move is checked for
// legality in the position it is played in. An illegal move fails the test but is still applied
// and returned.
std::vector<Move> movesOf(const std::string& fen, std::initializer_list<const char*> pans) {
    auto board = std::make_unique<Board>();
    board->set(fen);
    std::vector<Move> out;
    for (const char* pan : pans) {
        const Move m = fromPan(pan);
        EXPECT_TRUE(board->isLegal(m)) << pan;
        board->update(m);
        out.push_back(m);
    }
    return out;
}

// The fastest mate, with a quoted name to test tag escaping and one note per move as {score,
// depth, seconds}. INT32_MIN marks a move with no search, written as book/0, and mateInPlies(1) is
// written as +M1.
GameRecord foolsMate() {
    GameRecord g;
    g.round = 7;
    g.white = "alpha";
    g.black = "beta \"b\"";
    g.fen = std::string(Board::startFen);
    g.timeControl = "2+0.02";
    g.moves = movesOf(g.fen, {"f2f3", "e7e5", "g2g4", "d8h4"});
    g.notes = {{12, 5, 0.25}, {-30, 6, 0.5}, {INT32_MIN, 0, 0}, {mateInPlies(1), 3, 0.01}};
    g.outcome = Outcome::blackWin;
    g.termination = Termination::rules;
    g.reason = "black mates";
    return g;
}

}  // namespace

TEST(MatchPgn, WritesTagsMovesNotesAndResult) {
    const std::string pgn = toPgn(foolsMate(), "Test", "2026.01.02");
    // Scores print in pawns with two decimals and a sign, so 12 gives +0.12. The reason is written
    // as a last comment before the result. A black move that follows a comment repeats its number
    // as 1.... PlyCount counts the four moves, and Termination rules is written as normal.
    EXPECT_EQ(pgn,
              "[Event \"Test\"]\n[Site \"?\"]\n[Date \"2026.01.02\"]\n[Round \"7\"]\n[White \"alpha\"]\n"
              "[Black \"beta \\\"b\\\"\"]\n[Result \"0-1\"]\n[PlyCount \"4\"]\n[TimeControl \"2+0.02\"]\n"
              "[Termination \"normal\"]\n\n"
              "1. f3 {+0.12/5 0.25s} 1... e5 {-0.30/6 0.50s} 2. g4 {book/0 0.00s} 2... Qh4#\n"
              "{+M1/3 0.01s} {black mates} 0-1\n\n");
}

TEST(MatchPgn, AMoverThatIsMatedIsWrittenWithAPlainDistance) {
    GameRecord g = foolsMate();
    // A mate score for the side that is mated is given in plies but written in moves, so
    // matedInPlies(4) becomes -M2.
    g.notes[1] = {matedInPlies(4), 6, 0.5};
    const std::string pgn = toPgn(g, "Test", "2026.01.02");
    EXPECT_NE(pgn.find("1... e5 {-M2/6 0.50s}"), std::string::npos) << pgn;
}

// Two games written back to back must be split and read again. The second starts from a FEN with
// black to move and includes king moves and black castling, so the move numbers and the castling
// notation must both round-trip.
TEST(MatchPgn, ReadsBackItsOwnGames) {
    GameRecord a = foolsMate();
    GameRecord b;
    b.round = 8;
    b.white = "beta";
    b.black = "alpha";
    b.fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 3";
    b.moves = movesOf(b.fen, {"g8f6", "e1e2", "f8c5", "e2e1", "e8g8"});  // a black castling move too
    b.outcome = Outcome::draw;
    b.termination = Termination::adjudication;
    b.reason = "both engines see a draw";
    const std::string text = toPgn(a, "T", "?") + toPgn(b, "T", "?");

    const std::vector<PgnGame> games = readPgn(text);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].error, "");
    EXPECT_EQ(games[0].moves, a.moves);
    EXPECT_EQ(games[0].result, "0-1");
    // The backslash escapes written for the quotes are removed again in the tag value.
    EXPECT_EQ(games[0].tags.at("Black"), "beta \"b\"");
    // Comments are read without their braces.
    EXPECT_EQ(games[0].comments[0], "+0.12/5 0.25s");
    EXPECT_EQ(games[1].error, "");
    EXPECT_EQ(games[1].fen, b.fen);
    EXPECT_EQ(games[1].moves, b.moves);
    EXPECT_EQ(games[1].result, "1/2-1/2");
    EXPECT_EQ(games[1].tags.at("Termination"), "adjudication");
    // Black to move first: the move text begins with "3...".
    EXPECT_NE(text.find("\n\n3... Nf6 4. Ke2"), std::string::npos);
}

// The reader must pass over a nested variation, a $1 glyph and a ; comment running to the line
// end, and keep 1.e4 e5 2.Nf3 Nc6. In the second game 2. Ke3 is illegal, so reading stops with two
// moves and an error naming the move, yet the * result is still found.
TEST(MatchPgn, ReaderSkipsVariationsGlyphsAndStopsAtABadMove) {
    const std::vector<PgnGame> games = readPgn(
        "1.e4 (1.d4 d5 (1...Nf6)) e5 $1 2.Nf3 ; a line comment\n Nc6 1-0\n"
        "[White \"x\"]\n1. e4 e5 2. Ke3 Nc6 *\n");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].moves.size(), 4u);
    EXPECT_EQ(games[0].error, "");
    EXPECT_EQ(games[0].result, "1-0");
    EXPECT_EQ(games[1].moves.size(), 2u);
    EXPECT_NE(games[1].error.find("Ke3"), std::string::npos);
    EXPECT_EQ(games[1].result, "*");
}

// ruleEnd classifies the position on the board: checkmate, stalemate, king and bishop against
// king, and a halfmove clock of 100. With a knight and a bishop a mate is still possible, so that
// game goes on.
TEST(MatchRules, GameEndsOfPositions) {
    struct Case {
        const char* fen;
        Outcome outcome;
        const char* reason;
    } cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", Outcome::blackWin, "black mates"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", Outcome::draw, "stalemate"},
        {"8/8/4k3/8/8/3BK3/8/8 w - - 0 1", Outcome::draw, "insufficient material"},
        {"8/8/4k3/8/8/3RK3/8/8 w - - 100 90", Outcome::draw, "fifty-move rule"},
        // Mate on the move that would also reach the fiftieth move: mate counts.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 90", Outcome::unfinished, ""},
        {"8/8/4k3/8/8/2NBK3/8/8 w - - 0 1", Outcome::unfinished, ""},
    };
    for (const Case& c : cases) {
        auto board = std::make_unique<Board>();
        board->set(c.fen);
        const RuleEnd end = ruleEnd(*board);
        EXPECT_EQ(end.outcome, c.outcome) << c.fen;
        EXPECT_EQ(end.reason, c.reason) << c.fen;
    }
    // Playing the mating move from the 99-halfmove case brings the clock to 100 with mate on the
    // board, and the outcome must be whiteWin.
    auto board = std::make_unique<Board>();
    board->set("6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 90");
    board->update(fromPan("a1a8"));
    EXPECT_EQ(ruleEnd(*board).outcome, Outcome::whiteWin);
}

// Both knights go out and back twice, so the start position recurs after plies 4 and 8. It occurs
// a third time only after the last move, so every check made before a move must find the game
// still going.
TEST(MatchRules, ThreefoldRepetition) {
    auto board = std::make_unique<Board>();
    for (int round = 0; round < 2; ++round) {
        for (const char* pan : {"g1f3", "g8f6", "f3g1", "f6g8"}) {
            EXPECT_EQ(ruleEnd(*board).outcome, Outcome::unfinished);
            board->update(fromPan(pan));
        }
    }
    EXPECT_EQ(ruleEnd(*board).reason, "threefold repetition");
}
