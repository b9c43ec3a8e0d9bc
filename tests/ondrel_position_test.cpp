// Which positions the real engine takes, through pipes: every position it accepts with
// a legal move is answered with a legal move; every position that "position" refuses is
// refused with the reason and leaves the engine without a position until one is
// accepted, and one that "perft --fen" refuses leaves the engine's position alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/play.hpp"
#include "ondrel_helpers.hpp"
#include "runner_helpers.hpp"
#include "session.hpp"
#include "uci/refusal.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// Searches the engine's position and returns the lines up to its "bestmove".
Session::Lines search(Session& engine) {
    engine.send("go depth 3");
    return engine.readUntilPrefix("bestmove", slowdown * 20000ms);
}

// The engine's position before each refused text, a game the client has left: after
// a refusal it must never be searched, and "perft" keeps it through a refused FEN.
constexpr std::string_view afterE4 = "startpos moves e2e4";

struct Refused {
    std::string fen;
    std::string reason;
};
const std::vector<Refused> refused{
    {"4k3/pppppppp/8/8/8/8/PPPPPPPP/1NNN1K2 w - - 0 1", refusal::notTaken("more promoted men than the side's missing pawns")},
    {"4k3/pppppppp/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", refusal::notTaken("more promoted men than the side's missing pawns")},
    {"4k3/pppppppp/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", refusal::notTaken("more than 8 pawns of a side")},
    {"QQQQQQQQ/QQQQQQQQ/QQ6/8/8/8/PPPPPPPP/k3K3 w - - 0 1", refusal::notTaken("more than 16 men of a side")},
    {"4k2P/8/8/8/8/8/8/4K3 b - - 0 1", refusal::notTaken("a pawn on the first or last rank")},
    {"8/8/8/8/8/8/8/K7 w - - 0 1", refusal::badFen("missing king")},
    {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", refusal::badFen("side not to move in check")},
    {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", refusal::badFen("bad player's turn")},
    {"4k3/8/8/8/8/8/8/4K3", refusal::badFen("missing fields")},
    // No double step can have left these en-passant squares: no pawn made one, or the
    // square it would have come from (d7) is taken.
    {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", refusal::badFen("impossible enpassant")},
    {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", refusal::badFen("impossible enpassant")},
    // Castling letters that name no castling of the standard board.
    {"4k3/8/8/8/8/8/8/1R2K3 w B - 0 1", refusal::badFen("castling rook not on the a- or h-file")},
    {"4k3/8/8/8/8/8/8/4K3 w H - 0 1", refusal::badFen("castling letter names no rook")},
    {"4k3/8/8/8/8/8/8/R4K2 w A - 0 1", refusal::badFen("castling king not on e1 or e8")},
    {"4k3/8/8/8/8/8/8/R3K3 w Qx - 0 1", refusal::badFen("bad castling letter")},
};

bool readyok(const std::string& line) { return line == "readyok"; }

// Every way of asking for a search, each with the line that ends it when it waits for
// one ("" for none).
const struct {
    std::string go;
    std::string then;
} everyGo[] = {
    {"go depth 3", ""},
    {"go", ""},
    {"go wtime 60000 btime 60000 winc 1000 binc 1000", ""},
    {"go movetime 100 searchmoves e7e5", ""},
    {"go infinite", "stop"},
    {"go ponder wtime 60000 btime 60000", "ponderhit"},
    {"go ponder wtime 60000 btime 60000", "stop"},
};

// Sends each kind of "go": each is answered at once (before the "isready" after it) with
// the error and no move, and the "stop" or "ponderhit" after it adds nothing.
void expectNoMoveForEveryGo(Session& engine) {
    const std::vector<std::string> noMove{refusal::noPositionToSearch, "bestmove 0000", "readyok", "readyok"};
    for (const auto& g : everyGo) {
        SCOPED_TRACE(g.go);
        engine.send(g.go);
        engine.send("isready");
        if (!g.then.empty()) engine.send(g.then);
        engine.send("isready");
        std::vector<std::string> lines;
        for (int k = 0; k < 2; ++k) {
            const auto part = engine.readUntil(readyok, slowdown * 10000ms);
            ASSERT_TRUE(part.found);
            lines.insert(lines.end(), part.lines.begin(), part.lines.end());
        }
        EXPECT_EQ(lines, noMove);
    }
}

// Each text, sent after "position" on the position after 1. e4 e5, reads without a word
// of error: a depth-1 search restricted to a move legal only in the position the text
// must give answers that move.
struct ReadCase {
    std::string text;
    std::string only;
};
void expectEachReads(const std::vector<ReadCase>& cases) {
    Session engine(ondrel());
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        engine.send("position startpos moves e2e4 e7e5");
        engine.send("position " + c.text);
        engine.send("go depth 1 searchmoves " + c.only);
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 10000ms);
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(answer.last(), "bestmove " + c.only);
        EXPECT_EQ(countPrefix(answer.lines, "info error"), 0u);
    }
    quit(engine);
}

}  // namespace

// After a refused "position" the engine has no position of the client's: every "go" is
// answered at once with no move, never with a move of the position before, until a
// position is accepted; "moves" alone has nothing to play on.
TEST(OndrelPosition, ARefusedPositionIsToldAndEveryGoAnswersNoMove) {
    Session engine(ondrel());
    std::vector<Refused> cases = refused;
    cases.push_back({"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4 e8d8 e4e6", refusal::notAMove("e4e6", 3)});
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.fen);
        engine.send("position " + std::string(afterE4));
        engine.send("position fen " + c.fen);
        const auto line = engine.readLine(slowdown * 10000ms);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, refusal::positionAnswer(c.reason)) << *line;
        expectNoMoveForEveryGo(engine);
        engine.send("position moves e7e5");
        EXPECT_EQ(engine.readLine(slowdown * 10000ms), refusal::positionAnswer(refusal::nothingToPlayOn));
        expectNoMoveForEveryGo(engine);
    }
    // A position accepted is searched again.
    engine.send("position " + std::string(afterE4));
    const auto answer = search(engine);
    ASSERT_TRUE(answer.found);
    Board board;
    board.update(fromPan("e2e4"));
    EXPECT_TRUE(board.isLegal(fromPan(bestOf(answer.last())))) << answer.last();
    quit(engine);
}

// The position of the issue: White to move in the refused one, where the engine
// answered a Black move of the game before it.
TEST(OndrelPosition, NoMoveOfTheGameBeforeARefusedPosition) {
    Session engine(ondrel());
    engine.send("position startpos moves d2d4");
    engine.send("position fen 3k4/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1");
    engine.send("go depth 3");
    const auto answer = engine.readUntilPrefix("bestmove", slowdown * 10000ms);
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.last(), "bestmove 0000");
    quit(engine);
}

// "ucinewgame" (the start position) and a "perft --fen" that reads give the engine a
// position again; "perft" without one has none to count, and "bench", which searches
// positions of its own, leaves the engine without one.
TEST(OndrelPosition, WhatGivesAPositionAgainAfterARefusal) {
    const std::string refusedFen = "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1";
    Session engine(ondrel());
    const auto go = [&](const std::string& only) {
        engine.send("go depth 1" + (only.empty() ? std::string() : " searchmoves " + only));
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 20000ms);
        return answer.found ? answer.last() : std::string("(none)");
    };
    engine.send(refusedFen);
    EXPECT_TRUE(engine.readUntilPrefix("info error bad FEN", slowdown * 10000ms).found);
    engine.send("bench -d 1 -h 16 -c 1");
    ASSERT_TRUE(engine.readUntilPrefix("bench:", slowdown * 60000ms).found);
    EXPECT_EQ(go(""), "bestmove 0000");
    engine.send("perft -d 1");
    EXPECT_EQ(engine.readLine(slowdown * 10000ms), refusal::noPositionToCount);
    EXPECT_EQ(go(""), "bestmove 0000");
    engine.send("perft -d 1 --fen 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    ASSERT_TRUE(engine.readUntilPrefix("perft 1:", slowdown * 10000ms).found);
    EXPECT_EQ(go("e1c1"), "bestmove e1c1");
    engine.send(refusedFen);
    engine.send("ucinewgame");
    EXPECT_EQ(go("e2e4"), "bestmove e2e4");
    quit(engine);
}

TEST(OndrelPosition, EveryAcceptedPositionWithAMoveGetsALegalMove) {
    const std::string accepted[] = {
        "4k3/pppppppp/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1",   // one promoted queen, one pawn missing
        "k7/8/8/8/8/8/8/7K w - - 0 1",                      // bare kings
        "7k/8/8/8/8/8/6q1/7K w - - 0 1",                    // in check, one way out
        "7k/5QQ1/8/8/8/8/8/K7 b - - 0 1",                   // mated: no move to give
        "k7/8/1Q6/8/8/8/8/7K b - - 0 1",                    // stalemate
        "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1",
        "R6k/8/8/8/8/8/8/K7 b - - 0 1",                     // black in check
        "rnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/RNBQKBNQ w - - 0 1",
    };
    Session engine(ondrel());
    for (const std::string& fen : accepted) {
        SCOPED_TRACE(fen);
        Board board;
        if (board.read(fen).refused) continue;  // the reader's own refusals are tested above
        engine.send("position fen " + fen);
        const auto answer = search(engine);
        ASSERT_TRUE(answer.found);
        for (const std::string& l : answer.lines) EXPECT_FALSE(startsWith(l, "info error")) << l;
        const std::string best = bestOf(answer.last());
        if (play::countLegal(board) == 0) {
            EXPECT_EQ(best, "0000");
        } else {
            EXPECT_TRUE(board.isLegal(fromPan(best))) << answer.last();
        }
    }
    quit(engine);
}

TEST(OndrelPosition, PerftWithARefusedFenKeepsThePosition) {
    Session engine(ondrel());
    engine.send("position " + std::string(afterE4));
    const struct {
        std::string fen;
        std::string answer;
    } cases[] = {
        {"8/8/8/8/8/8/8/K7 w - - 0 1", refusal::perftAnswer(refusal::badFen("missing king"))},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", refusal::perftAnswer(refusal::badFen("bad player's turn"))},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/1NNN1K2 w - - 0 1",
         refusal::perftAnswer(refusal::notTaken("more promoted men than the side's missing pawns"))},
    };
    for (const auto& c : cases) {
        engine.send("perft -d 1 --fen " + c.fen);
        const auto line = engine.readLine(slowdown * 10000ms);
        ASSERT_TRUE(line) << c.fen;
        EXPECT_EQ(*line, c.answer);
    }
    // Still black to move after 1. e4: twenty replies.
    engine.send("perft -d 1");
    const auto count = engine.readUntilPrefix("perft 1:", slowdown * 10000ms);
    ASSERT_TRUE(count.found);
    EXPECT_TRUE(startsWith(count.last(), "perft 1: 20 leaves")) << count.last();
    EXPECT_TRUE(std::any_of(count.lines.begin(), count.lines.end(),
                            [](const std::string& l) { return startsWith(l, "b KQkq"); }));
    quit(engine);
}

// A move after "moves" that does not play refuses the whole line, wherever it stands:
// no move of the line is played, the ones before it included. A word is a move only
// when it is exactly one: moves run together, or a move with anything after it, are
// not read as their first letters.
TEST(OndrelPosition, AMoveThatDoesNotPlayRefusesTheWholeLine) {
    // The kept position has white to move after 1. e4 e5, where only it lets the queen
    // out to h5: any other position the refused lines could leave answers otherwise.
    const std::string kept = "startpos moves e2e4 e7e5";
    const struct {
        std::string text;  // after "position"
        std::string word;
        size_t number;
    } cases[] = {
        {"startpos moves e2e4 e2e4 e7e5 g1f3", "e2e4", 2},
        {"startpos moves xyz", "xyz", 1},
        {"startpos moves d2d4 d7d5 e1e3", "e1e3", 3},
        {"startpos moves d2d4 d7d5 0000", "0000", 3},
        {"startpos moves d2d4 moves d7d5", "moves", 2},
        {"startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 e2e4 e7e5 e1e3 e8e7", "e1e3", 11},
        {"moves g1f3 e2e4", "e2e4", 2},
        {"fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4 e8e7 e4e6", "e4e6", 3},
        {"fen 4k3/8/8/8/8/8/4P3/4K3 w - - moves e2e5", "e2e5", 1},
        {"startpos moves e2e4e7e5 b8c6", "e2e4e7e5", 1},
        {"startpos moves e2e4junk", "e2e4junk", 1},
        {"startpos moves e2e4,e7e5", "e2e4,e7e5", 1},
        {"startpos moves e2e4, e7e5", "e2e4,", 1},
        {"startpos moves e2e4 e7e5x g1f3", "e7e5x", 2},
        {"startpos moves e2e4 e7e5.", "e7e5.", 2},
        {"startpos moves e2e4 e7e5 d1h5+", "d1h5+", 3},
        {"fen 4k3/2P5/8/8/8/8/8/4K3 w - - 0 1 moves c7c8qq", "c7c8qq", 1},
    };
    Session engine(ondrel());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        engine.send("position " + kept);
        engine.send("position " + c.text);
        const auto line = engine.readLine(slowdown * 10000ms);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, refusal::positionAnswer(refusal::notAMove(c.word, c.number)));
        // No position is searched until one is accepted: neither one of the line's nor
        // the one before it.
        engine.send("go depth 1 searchmoves d1h5");
        const auto answer = engine.readUntilPrefix("bestmove", slowdown * 10000ms);
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(answer.last(), "bestmove 0000");
    }
    quit(engine);
}

// Every word that is exactly one move reads: a promotion with its letter in either case,
// and a plain list whatever blanks part its moves.
TEST(OndrelPosition, EveryWordThatIsOneMoveReads) {
    expectEachReads({
        {"fen 7k/4P3/8/8/8/8/8/K7 w - - 0 1 moves e7e8q h8h7", "e8e1"},
        {"fen 7k/4P3/8/8/8/8/8/K7 w - - 0 1 moves e7e8N h8h7", "e8d6"},
        {"startpos moves  e2e4\te7e5   g1f3 ", "f8e7"},
    });
}

// "startpos", "fen" and "moves" count as whole words only, and the first of them says
// where the position comes from.
TEST(OndrelPosition, TheKeywordsAreWholeWords) {
    expectEachReads({
        // "removes" is no "moves": the start position, and no move made.
        {"startpos removes e2e4", "e2e4"},
        // A word before the keyword is passed over.
        {"please startpos moves g1f3", "g8f6"},
        // The first keyword decides: "fen" after "startpos" is no FEN.
        {"startpos fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves d2d4", "d7d5"},
        // "fenced" is no "fen", nor "startposition" a "startpos": "moves" plays on the
        // position as it is.
        {"fenced startposition moves g1f3", "b8c6"},
    });
}

// A mate on the move that brings the fifty-move count to 100 is a mate: it is played and
// reported as one, at a depth, on a clock, and with the count reached through "moves".
TEST(OndrelPosition, AMateOnTheHundredthHalfMoveIsPlayed) {
    const struct {
        std::string position;  // after "position"
        std::string mate;      // the only move that mates before the count draws
        std::string score;
    } positions[] = {
        {"fen 7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8", "score mate 1"},
        {"fen 7k/8/6K1/8/8/8/8/R7 w - - 95 78 moves a1a2 h8g8 a2a1 g8h8", "a1a8", "score mate 1"},
        {"fen 8/8/8/8/8/5K2/R7/7k w - - 97 1", "f3g3", "score mate 2"},
        {"fen 8/8/8/8/8/5K2/R7/7k w - - 93 1 moves a2b2 h1g1 b2a2 g1h1", "f3g3", "score mate 2"},
    };
    // The clock is long enough that even a sanitizer build on a busy machine reaches the
    // three plies a mate in two needs before its plan runs out.
    Session engine(ondrel());
    for (const auto& p : positions) {
        for (const std::string go : {"go depth 10", "go wtime 60000 btime 60000"}) {
            SCOPED_TRACE(p.position + ", " + go);
            engine.send("ucinewgame");
            engine.send("position " + p.position);
            engine.send(go);
            const auto answer = engine.readUntilPrefix("bestmove", slowdown * 20000ms);
            ASSERT_TRUE(answer.found);
            EXPECT_EQ(bestOf(answer.last()), p.mate);
            const auto report = std::find_if(answer.lines.rbegin(), answer.lines.rend(),
                                             [](const std::string& l) { return l.find(" pv ") != std::string::npos; });
            ASSERT_NE(report, answer.lines.rend());
            EXPECT_NE(report->find(p.score + " "), std::string::npos) << *report;
            EXPECT_NE(report->find(" pv " + p.mate), std::string::npos) << *report;
        }
    }
    quit(engine);
}
