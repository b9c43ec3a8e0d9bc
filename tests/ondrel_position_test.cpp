// Which positions the real engine takes, through pipes: every position it accepts with
// a legal move is answered with a legal move, and every position it refuses ("position"
// or "perft --fen") is refused with the reason and leaves the engine's position alone.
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

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// The move of a "bestmove" line.
std::string bestOf(const std::string& line) {
    const size_t from = line.find(' ') + 1;
    return line.substr(from, line.find(' ', from) - from);
}

void quit(Session& engine) {
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(slowdown * 20000ms), std::optional<int>(0));
}

// Searches the engine's position and returns the lines up to its "bestmove".
Session::Lines search(Session& engine) {
    engine.send("go depth 3");
    return engine.readUntilPrefix("bestmove", slowdown * 20000ms);
}

// The engine's position before each refused text: its answer to "go" must be a reply
// to 1. e4, which tells that the position was kept.
constexpr std::string_view afterE4 = "startpos moves e2e4";

struct Refused {
    std::string fen;
    std::string reason;
};
const std::vector<Refused> refused{
    {"4k3/pppppppp/8/8/8/8/PPPPPPPP/1NNN1K2 w - - 0 1", "position refused, more promoted men than the side's missing pawns"},
    {"4k3/pppppppp/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", "position refused, more promoted men than the side's missing pawns"},
    {"4k3/pppppppp/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "position refused, more than 8 pawns of a side"},
    {"QQQQQQQQ/QQQQQQQQ/QQ6/8/8/8/PPPPPPPP/k3K3 w - - 0 1", "position refused, more than 16 men of a side"},
    {"4k2P/8/8/8/8/8/8/4K3 b - - 0 1", "position refused, a pawn on the first or last rank"},
    {"8/8/8/8/8/8/8/K7 w - - 0 1", "bad FEN (missing king)"},
    {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "bad FEN (side not to move in check)"},
    {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "bad FEN (bad player's turn)"},
    {"4k3/8/8/8/8/8/8/4K3", "bad FEN (missing fields)"},
};

}  // namespace

TEST(OndrelPosition, ARefusedPositionIsToldAndTheOldOneKept) {
    Session engine(ondrel());
    engine.send("position " + std::string(afterE4));
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.fen);
        engine.send("position fen " + c.fen + " moves e2e4");
        const auto line = engine.readLine(slowdown * 10000ms);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, "info error " + c.reason + "; the position stays as it was") << *line;
        const auto answer = search(engine);
        ASSERT_TRUE(answer.found);
        Board board;
        board.update(fromPan("e2e4"));
        EXPECT_TRUE(board.isLegal(fromPan(bestOf(answer.last())))) << answer.last();
    }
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

TEST(OndrelPosition, PerftWithARefusedFenKeepsThePositionAsPositionDoes) {
    Session engine(ondrel());
    engine.send("position " + std::string(afterE4));
    const struct {
        std::string fen;
        std::string answer;
    } cases[] = {
        {"8/8/8/8/8/8/8/K7 w - - 0 1", "perft: bad FEN (missing king); the position stays as it was"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "perft: bad FEN (bad player's turn); the position stays as it was"},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/1NNN1K2 w - - 0 1",
         "perft: position refused, more promoted men than the side's missing pawns; the position stays as it was"},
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
