#include "bench_signature.hpp"
#include "board/board.hpp"
#include "board/move.hpp"
#include "board/play.hpp"
#include "board/searchable.hpp"
#include "capture.hpp"
#include "search/positions.hpp"
#include "search/search.hpp"
#include "search_helpers.hpp"
#include "util/message.hpp"
#include "util/score.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

using namespace kovalt;
using kovalt::testing::SingleSearch;

namespace {

// The score of a mate delivered by the side to move with its n-th move.
constexpr int mateIn(int n) { return mateInPlies(2 * n - 1); }

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct MateCase {
    const char* name;
    const char* fen;
    int depth;  // the depth this search needs to see the whole mate
    int moves;  // mate with the side to move's n-th move; negative: mated
    std::set<std::string> firstMoves;  // the problem's solutions; empty: many
    // The search stops at the first mate it proves, and in a long king-and-queen
    // ending the evaluation may lead it to a mate a move longer than the shortest.
    int slack = 0;
};

}  // namespace

TEST(Search, MateProblems) {
    const MateCase cases[] = {
        {"back rank, mate in 1", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 2, 1, {"d1d8"}},
        {"rook sacrifice, mate in 2", "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 4, 2, {"a1a6"}},
        {"king hunt, mate in 3", "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 8, 3, {"f8c5"}},
        {"queen and king, mate in 4", "7k/8/8/8/5K2/8/8/1Q6 w - - 0 1", 12, 4, {}},
        {"queen and king, mate in 5", "7k/8/8/8/8/4K3/8/1Q6 w - - 0 1", 16, 5, {}, 1},
        {"mated after the reply", "8/8/8/8/8/6k1/r7/7K w - - 0 1", 4, -1, {"h1g1"}},
    };
    for (const MateCase& c : cases) {
        SCOPED_TRACE(c.name);
        SingleSearch s(4);
        s.setPosition(c.fen);
        const Move best = s.run(c.depth);
        int moves = c.moves;
        if (c.slack > 0) {
            moves = (mateScore - s.score() + 1) / 2;
            EXPECT_GE(moves, c.moves);
            EXPECT_LE(moves, c.moves + c.slack);
        }
        const int score = moves > 0 ? mateIn(moves) : -(mateScore + 2 * moves);
        EXPECT_EQ(s.score(), score);
        EXPECT_EQ(s.task().info.pv[0].move[0], best);
        if (!c.firstMoves.empty()) {
            EXPECT_TRUE(c.firstMoves.count(toPan(best))) << toPan(best);
        } else {
            // Without a list of solutions: after the move, the other side is mated
            // one move sooner.
            Board board;
            board.set(c.fen);
            board.update(best);
            SingleSearch reply(4);
            reply.setPosition(board);
            reply.run(c.depth + 4);  // to prove every defence lost it needs more depth
            EXPECT_EQ(reply.score(), matedInPlies(2 * (moves - 1)));
        }
    }
}

// Two sacrifices and a double check: a mate that the pruning lets through late.
TEST(Search, SmotheredMateInFiveSlow) {
    SingleSearch s(4);
    s.setPosition("r5k1/pp4pp/8/6N1/8/8/PP4PP/3Q2K1 w - - 0 1");
    const Move best = s.run(18);
    // The search stops at the first mate it proves, which may be a move longer.
    EXPECT_TRUE(s.score() == mateIn(5) || s.score() == mateIn(6)) << s.score();
    EXPECT_TRUE(toPan(best) == "d1b3" || toPan(best) == "d1d5") << toPan(best);
}

TEST(Search, MateEndsTheIterations) {
    // A mate in one ply: iterating goes on while the depth stays within 4 plies of it.
    SingleSearch s(4);
    s.setPosition("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    s.run(Option::maxDepth);
    EXPECT_EQ(s.score(), mateIn(1));
    EXPECT_EQ(s.task().info.depth[0], 5);
    EXPECT_TRUE(s.task().stopped());
}

TEST(Search, NoLegalRootMoveEndsAtOnce) {
    for (const char* fen : {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",        // stalemate
                            "3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"}) {  // mated
        SCOPED_TRACE(fen);
        SingleSearch s(1);
        s.setPosition(fen);
        EXPECT_EQ(s.task().moves.end, 0u);
        EXPECT_EQ(s.run(10), 0);
        EXPECT_EQ(s.nodes(), 0u);
        EXPECT_EQ(s.score(), 0);
        EXPECT_EQ(s.task().info.pv[0].n, 0);
        EXPECT_TRUE(s.task().stopped());
    }
}

TEST(Search, DrawsScoreZero) {
    // Stalemate and mate at a node.
    SingleSearch s(1);
    s.setPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(s.node(3), 0);
    s.setPosition("3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
    EXPECT_EQ(s.node(3), matedInPlies(0));

    // The fifty-move rule: a mate on the hundredth quiet half move is a mate; every
    // other position there is a draw.
    s.setPosition("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 99 80");
    s.run(3);
    EXPECT_EQ(s.score(), mateIn(1));
    s.setPosition("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 98 80");
    s.run(3);
    EXPECT_EQ(s.score(), mateIn(1));
    s.setPosition("6k1/8/8/8/8/8/8/3R2K1 w - - 99 80");
    s.run(3);
    EXPECT_EQ(s.score(), 0);

    // Repetition: the third time the position stands on the board it is a draw.
    Board board;
    board.set("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    s.setPosition(board);
    EXPECT_EQ(s.node(2), mateIn(1));
    for (int i = 0; i < 2; ++i)
        for (const char* m : {"g1f1", "g8f8", "f1g1", "f8g8"}) board.update(fromPan(m));
    s.setPosition(board);
    EXPECT_EQ(s.node(2), 0);
}

TEST(Search, MultiPVGivesDistinctLinesInScoreOrder) {
    SingleSearch s(4);
    s.setPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    kovalt::testing::Capture out;
    Message channel("test", 1, out.file());
    s.search.message = &channel;
    s.run(5, Option::noNodeLimit, 3, true);
    const Info& info = s.task().info;
    ASSERT_EQ(info.multiPV, 3);
    std::set<Move> first;
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(info.pv[i].n, 0);
        first.insert(info.pv[i].move[0]);
        EXPECT_EQ(s.task().moves.item[i].move, info.pv[i].move[0]);  // root list follows the lines
        if (i > 0) {
            EXPECT_GE(info.score[i - 1], info.score[i]);
        }
    }
    EXPECT_EQ(first.size(), 3u);
    const std::vector<std::string> lines = linesOf(out.text());
    ASSERT_EQ(lines.size(), 15u);  // three lines per depth
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(" multipv " + std::to_string(i % 3 + 1) + " "), std::string::npos) << lines[i];
}

// Stopped anywhere within a depth, the lines it finished come first, ranked, and the
// others are shown as the last depth left them, with that depth: never a line cut off
// in the middle of its search, and never a line twice.
TEST(Search, StoppedMultiPVDepthShowsEachLineFromItsLastFinishedSearch) {
    constexpr int lines = 4;
    constexpr int depth = 6;
    constexpr int stops = 40;
    for (const char* fen : {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                            "r5k1/p4r1p/1pPQ2p1/8/P5q1/6P1/1B2P2P/4K2R w K - 0 1"}) {
        SingleSearch s(4);
        s.setPosition(fen);
        s.run(depth, Option::noNodeLimit, lines);
        const uint64_t full = s.nodes();
        for (uint64_t limit = 1; limit <= full; limit += full / stops + 1) {
            s.table.clear();
            s.setPosition(fen);
            s.run(depth, limit, lines);
            const Info& info = s.task().info;
            const int shown = info.searchedLines();
            // Once a depth has been finished every line has a move.
            if (s.task().depthDone >= 1) {
                EXPECT_EQ(shown, lines) << fen << " " << limit;
            }
            std::set<Move> first;
            for (int i = 0; i < shown; ++i) {
                const Move m = info.pv[i].move[0];
                EXPECT_TRUE(first.insert(m).second) << fen << " " << limit << " line " << i;
                EXPECT_EQ(s.task().moves.item[i].move, m) << fen << " " << limit << " line " << i;
                if (i == 0) continue;
                EXPECT_LE(info.depth[i], info.depth[i - 1]) << fen << " " << limit << " line " << i;
                if (info.depth[i] == info.depth[i - 1]) {
                    EXPECT_LE(info.score[i], info.score[i - 1]) << fen << " " << limit << " line " << i;
                }
            }
            // Lines below the first are never older than one depth.
            for (int i = 1; i < shown; ++i) EXPECT_GE(info.depth[i], info.depth[0] - 1) << fen << " " << limit;
        }
    }
}

TEST(Search, MultiPVIsClampedToTheLegalMoves) {
    SingleSearch s(1);
    s.setPosition("K7/8/k7/8/8/8/8/8 w - - 0 1");  // one legal move
    ASSERT_EQ(s.task().moves.end, 1u);
    EXPECT_EQ(toPan(s.run(4, Option::noNodeLimit, 3)), "a8b8");
    EXPECT_EQ(s.task().info.multiPV, 1);
    EXPECT_EQ(toPan(s.task().info.pv[0].move[0]), "a8b8");
    EXPECT_EQ(s.task().info.toUCI(s.table, 0).find("multipv"), std::string::npos);

    s.setPosition("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    const int legal = static_cast<int>(s.task().moves.end);
    s.run(3, Option::noNodeLimit, 256);
    EXPECT_EQ(s.task().info.multiPV, legal);
    EXPECT_EQ(s.score(), mateIn(1));  // the real lines are never outranked
    for (int i = 0; i < legal; ++i) EXPECT_GT(s.task().info.pv[i].n, 0);
}

TEST(Search, InfoText) {
    TranspositionTable table;
    table.resize(1 << 20);
    table.clear();
    auto info = std::make_unique<Info>();
    info->multiPV = 2;
    info->depth[0] = info->depth[1] = 5;
    info->seldepth[0] = 7;
    info->seldepth[1] = 9;
    info->score[0] = -37;
    info->score[1] = matedInPlies(3);
    info->pv[0].move[0] = fromPan("e2e4");
    info->pv[0].move[1] = fromPan("e7e8q");
    info->pv[0].n = 2;
    info->time = 0;
    EXPECT_EQ(info->toUCI(table, 42),
              "info depth 5 seldepth 7 multipv 1 score cp -18 time 0 nodes 42 pv e2e4 e7e8q \n"
              "info depth 5 seldepth 9 multipv 2 score mate -1 time 0 nodes 42 pv ");
    info->time = 0.5;
    info->multiPV = 1;
    EXPECT_EQ(info->toUCI(table, 1000),
              "info depth 5 seldepth 7 score cp -18 time 500 nodes 1000 nps 2000 pv e2e4 e7e8q ");
    info->time = 1.5;
    table.store(0x100000000, 0, 0, 0, Bound::exact, 1, false, 0);
    EXPECT_EQ(info->toUCI(table, 3000),
              "info depth 5 seldepth 7 score cp -18 time 1500 nodes 3000 nps 2000 hashfull 1 pv e2e4 e7e8q ");
    info->multiPV = 0;
    EXPECT_EQ(info->toUCI(table, 3000), "");
}

TEST(Search, ScoreText) {
    const auto number = [](const char* kind, int n) { return kind + std::to_string(n); };
    const std::pair<int, std::string> cases[] = {
        {37, "cp 37"},
        {0, "cp 0"},
        {-1, "cp 0"},
        {-3, "cp -1"},
        {-37, "cp -18"},
        {maxStaticScore, number("cp ", maxStaticScore)},
        {-maxStaticScore, number("cp ", -maxStaticScore / 2)},
        {mateInPlies(1), "mate 1"},
        {mateInPlies(2), "mate 1"},
        {mateInPlies(3), "mate 2"},
        {mateInPlies(maxMatePly), number("mate ", (maxMatePly + 1) / 2)},
        {matedInPlies(2), "mate -1"},
        {matedInPlies(3), "mate -1"},
        {matedInPlies(1), "mate 0"},
        {matedInPlies(0), "mate 0"},
        {matedInPlies(maxMatePly), number("mate ", -(maxMatePly / 2))},
    };
    for (const auto& [score, text] : cases) EXPECT_EQ(scoreToUCI(score), text) << score;
}

// A score that is only a bound carries UCI's mark right after it, mate scores included.
TEST(Search, BoundScoreText) {
    const std::tuple<int, Bound, std::string> cases[] = {
        {123, Bound::lower, "cp 123 lowerbound"},
        {123, Bound::upper, "cp 123 upperbound"},
        {123, Bound::exact, "cp 123"},
        {123, Bound::none, "cp 123"},  // a line not searched yet has no mark
        {-37, Bound::upper, "cp -18 upperbound"},
        {mateIn(3), Bound::lower, "mate 3 lowerbound"},
        {matedInPlies(4), Bound::upper, "mate -2 upperbound"},
        {mateIn(1), Bound::exact, "mate 1"},
    };
    for (const auto& [score, bound, text] : cases)
        EXPECT_EQ(scoreToUCI(score, bound), text) << score << " " << int(bound);
}

// Each line of the info keeps its own mark: in the text, and when lines are exchanged,
// shifted down by a move that leaves a later line, copied, or restored from the depth
// before.
TEST(Search, EveryLineKeepsItsOwnMark) {
    TranspositionTable table;
    table.resize(1 << 20);
    const auto lineOf = [](const char* move) {
        Line l;
        l.move[0] = fromPan(move);
        l.n = 1;
        return l;
    };
    const auto marks = [&](const Info& info) {
        std::vector<std::string> shown;
        for (const std::string& line : linesOf(info.toUCI(table, 0))) {
            const size_t score = line.find(" score "), time = line.find(" time "), pv = line.find(" pv ");
            shown.push_back(line.substr(score + 7, time - score - 7) + " " + line.substr(pv + 4, 4));
        }
        return shown;
    };
    auto info = std::make_unique<Info>();
    info->multiPV = 3;
    info->time = 0;
    info->store(0, 50, Bound::lower, 12, 20, lineOf("e2e4"));
    info->store(1, 30, Bound::exact, 11, 18, lineOf("d2d4"));
    info->store(2, -20, Bound::upper, 11, 15, lineOf("c2c4"));
    EXPECT_EQ(marks(*info), (std::vector<std::string>{"cp 50 lowerbound e2e4", "cp 30 d2d4", "cp -10 upperbound c2c4"}));

    info->swapLines(1, 2);
    EXPECT_EQ(marks(*info), (std::vector<std::string>{"cp 50 lowerbound e2e4", "cp -10 upperbound c2c4", "cp 30 d2d4"}));

    // d2d4 becomes line 0's move: the lines above its old place move down, marks too.
    info->store(0, 70, Bound::exact, 12, 21, lineOf("d2d4"));
    EXPECT_EQ(marks(*info), (std::vector<std::string>{"cp 70 d2d4", "cp 50 lowerbound e2e4", "cp -10 upperbound c2c4"}));

    auto earlier = std::make_unique<Info>();
    earlier->takeLines(*info);
    EXPECT_EQ(marks(*earlier), marks(*info));

    // Stopped with only line 0 searched anew: the others come back as they were.
    info->store(0, 90, Bound::upper, 13, 22, lineOf("g1f3"));
    info->restoreLines(*earlier, 1);
    EXPECT_EQ(marks(*info),
              (std::vector<std::string>{"cp 90 upperbound g1f3", "cp 70 d2d4", "cp 50 lowerbound e2e4"}));
}

TEST(Search, InfoLinesOfASearch) {
    SingleSearch s(4);
    s.setPosition(std::string(Board::startFen));
    kovalt::testing::Capture out;
    Message channel("test", 1, out.file());
    s.search.message = &channel;
    s.run(4, Option::noNodeLimit, 1, true);
    const std::regex format(
        "info depth ([0-9]+) seldepth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+) time [0-9]+ nodes ([0-9]+)"
        "( nps [0-9]+)?( hashfull [0-9]+)? pv ([a-h][1-8][a-h][1-8][nbrq]? )+");
    const std::vector<std::string> lines = linesOf(out.text());
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, format)) << lines[i];
        EXPECT_EQ(m[1], std::to_string(i + 1));
    }
    // The last report counts every node of the search.
    EXPECT_NE(lines.back().find(" nodes " + std::to_string(s.nodes()) + " "), std::string::npos);

    // Without sendInfo the lines are not sent.
    kovalt::testing::Capture quiet;
    Message logOnly("test", 1, quiet.file());
    s.search.message = &logOnly;
    s.run(2, Option::noNodeLimit, 1, false);
    EXPECT_EQ(quiet.text(), "");
}

TEST(Search, Deterministic) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    uint64_t nodes = 0;
    Move best = 0;
    for (int run = 0; run < 3; ++run) {
        SingleSearch s(4);
        s.setPosition(fen);
        const Move m = s.run(7);
        if (run == 0) {
            nodes = s.nodes();
            best = m;
        }
        EXPECT_EQ(s.nodes(), nodes);
        EXPECT_EQ(m, best);
    }
    // A cleared table gives the same search again in the same object.
    SingleSearch s(4);
    s.setPosition(fen);
    s.run(7);
    s.table.clear();
    s.task().clearTables();  // the root list's order comes from them
    s.setPosition(fen);
    s.run(7);
    EXPECT_EQ(s.nodes(), nodes);
}

// The node count of the bench positions at a fixed depth, with a cleared table for each:
// a change of this figure is a change of the search (or of what it calls).
TEST(Search, BenchSignature) {
    uint64_t total = 0;
    SingleSearch s(kovalt::testing::benchMegabytes);
    for (const std::string_view fen : benchPositions) {
        s.table.clear();
        s.task().clearTables();
        s.setPosition(fen);
        s.run(kovalt::testing::benchDepth);
        total += s.nodes();
    }
    EXPECT_EQ(total, kovalt::testing::benchSignature) << "the search has changed: update the signature";
}

TEST(Search, NodeLimitStopsASingleTask) {
    SingleSearch s(4);
    s.setPosition(std::string(Board::startFen));
    const Move best = s.run(Option::maxDepth, 3000);
    EXPECT_EQ(s.nodes(), 3000u);
    EXPECT_NE(best, 0);
    EXPECT_TRUE(s.task().stopped());
    EXPECT_GE(s.task().info.depth[0], 1);
}

TEST(Search, FirstIterationIsAtLeastDepthOne) {
    for (const int first : {-1, 0}) {
        SingleSearch s(1);
        s.firstDepth = first;
        s.setPosition(std::string(Board::startFen));
        s.run(1);
        EXPECT_EQ(s.task().info.depth[0], 1);
        EXPECT_NE(s.task().moves.item[0].move, 0);
    }
}

TEST(Search, PositionFillsTheRootList) {
    SingleSearch s(1);
    s.setPosition(std::string(Board::startFen));
    EXPECT_EQ(s.task().moves.end, 20u);
    EXPECT_TRUE(s.task().stopped());  // cloned, not launched
    EXPECT_EQ(s.task().reduction[1][4], 0);
    EXPECT_EQ(s.task().reduction[1][8], 1);
    EXPECT_EQ(s.task().reduction[2][2], 1);
    EXPECT_EQ(s.task().reduction[8][31], 4);
    EXPECT_EQ(s.task().reduction[31][31], 6);
    EXPECT_EQ(s.task().reduction[16][0], 3);
}

TEST(Search, BoardRecordsNeverOverflow) {
    // A game that has used up nearly all of the board's records: the search must stay
    // within what is left, and with nothing left it has no root move.
    Board board;
    const Move shuffle[4] = {fromPan("g1f3"), fromPan("g8f6"), fromPan("f3g1"), fromPan("f6g8")};
    while (board.ply < Board::stackSize - 3) board.update(shuffle[board.ply % 4]);
    SingleSearch s(1);
    for (int left = 2; left >= 0; --left) {
        SCOPED_TRACE(left);
        if (left < 2) board.update(shuffle[board.ply % 4]);
        ASSERT_EQ(Board::stackSize - 1 - board.ply, left);
        s.setPosition(board);
        EXPECT_EQ(s.task().plyLimit, left);
        const Move best = s.run(6);
        EXPECT_EQ(best == 0, left == 0);
    }
}

TEST(Search, TooManyMenGiveNoRootMove) {
    // Sixteen queens could overrun a move list: such a position is not searched.
    SingleSearch s(1);
    Board board;
    board.set("QQQQQQQQ/QQQQQQQQ/8/8/8/pppppppp/8/K5kr w - - 0 1");
    ASSERT_EQ(board.count(Piece::queen, Color::white), 16);
    s.setPosition(board);
    EXPECT_EQ(s.task().moves.end, 0u);
    EXPECT_EQ(s.run(3), 0);
}

TEST(Search, TheRootListIsFullExactlyWhereTheFrontEndTakesThePosition) {
    // The front end and the task ask the same question: a position it takes gets every
    // legal move at the root, one it refuses gets none.
    const std::string_view fens[] = {
        Board::startFen,
        "4k3/pppppppp/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1",
        "4k3/pppppppp/8/8/8/8/PPPPPPPP/1NNN1K2 w - - 0 1",
        "4k3/pppppppp/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1",
        "4k3/pppppppp/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",
        "4k2P/8/8/8/8/8/8/4K3 b - - 0 1",
        "QQQQQQQQ/QQQQQQQQ/8/8/8/pppppppp/8/K5kr w - - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    };
    SingleSearch s(1);
    for (const std::string_view fen : fens) {
        SCOPED_TRACE(fen);
        Board board;
        ASSERT_EQ(board.read(fen).refused, nullptr);
        s.setPosition(board);
        const uint64_t expected = unsearchable(board).empty() ? play::countLegal(board) : 0;
        EXPECT_EQ(s.task().moves.end, expected);
    }
}

// Several tasks on threads of their own share the table, and the main task's report
// reads the others' node counters while they count: ThreadSanitizer must stay quiet.
TEST(Search, ThreadTasksShareTheTable) {
    SingleSearch s(4);
    s.search.setTaskCount(3);
    Board board;
    board.set("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    for (auto& t : s.search.task) t->position(board);
    kovalt::testing::Capture out;
    Message channel("test", 1, out.file());
    s.search.message = &channel;
    s.start(6, Option::noNodeLimit, 1, true);
    for (auto& t : s.search.task) {
        t->clearTables();
        t->prepare(Moves{});
    }
    std::thread helper1([&] { s.search.task[1]->iterate(); });
    std::thread helper2([&] { s.search.task[2]->iterate(); });
    s.task().iterate();
    for (int i = 1; i <= 2; ++i) s.search.task[i]->stop.store(true, std::memory_order_release);
    helper1.join();
    helper2.join();
    s.search.timer.stop();
    EXPECT_NE(s.task().moves.item[0].move, 0);
    EXPECT_EQ(s.task().info.depth[0], 6);
    EXPECT_EQ(linesOf(out.text()).size(), 6u);
    EXPECT_GE(s.search.nodes(), s.nodes());
}
