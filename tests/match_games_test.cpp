// Whole games through the match runner: scripted engines for every way a game can
// end, then short real games between Debian's stockfish and between two ondrel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "board/board.hpp"
#include "match/game.hpp"
#include "match/match.hpp"
#include "match/pgn.hpp"
#include "runner_helpers.hpp"
#include "slowdown.hpp"

using namespace kovalt;
using namespace kovalt::match;
using kovalt::testing::readFile;
using kovalt::testing::scriptedEngine;
using kovalt::testing::TempDir;

namespace {

// An engine of these games may start as slowly as a sanitizer build beside busy
// processes; once it runs, the games' own bounds time its answers.
EngineSpec patient(EngineSpec spec) {
    spec.startSeconds = std::chrono::duration<double>(kovalt::testing::engineStart).count();
    return spec;
}

struct Case {
    const char* name;
    const char* white;  // scripts
    const char* black;
    Outcome outcome;
    Termination termination;
    const char* reason;  // a part of the reason
    size_t moves;
};

// Plays one game from the start between two scripted engines.
GameRecord play(const TempDir& dir, const char* white, const char* black, const TimeControl& tc, const Adjudication& a) {
    Player w(patient({scriptedEngine(dir, white, "white"), "", {}}));
    Player b(patient({scriptedEngine(dir, black, "black"), "", {}}));
    w.start();
    b.start();
    GameRecord g = playGame(w, b, std::string(Board::startFen), tc, a);
    w.quit();
    b.quit();
    return g;
}

// Checks that the moves are legal, that a game ended by the rules ends in a position
// that the rules decide that way, and that the PGN reads back to the same moves.
void expectSound(const GameRecord& g) {
    const std::vector<PgnGame> back = readPgn(toPgn(g, "t", "?"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].error, "");
    EXPECT_EQ(back[0].moves, g.moves);
    EXPECT_EQ(back[0].result, resultText(g.outcome));
    auto board = std::make_unique<Board>();
    board->set(g.fen);
    for (Move m : g.moves) {
        ASSERT_TRUE(board->isLegal(m));
        board->update(m);
    }
    if (g.termination == Termination::rules) EXPECT_EQ(ruleEnd(*board).outcome, g.outcome);
    else EXPECT_EQ(ruleEnd(*board).outcome, Outcome::unfinished);
}

std::string program(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (access(p, X_OK) == 0) return p;
    return "";
}

}  // namespace

TEST(MatchGames, EveryKindOfEnd) {
    const Case cases[] = {
        {"mate", "on go\nbestmove f2f3\non go\nbestmove g2g4\n", "on go\nbestmove e7e5\non go\nbestmove d8h4\n",
         Outcome::blackWin, Termination::rules, "black mates", 4},
        {"repetition", "on go\nbestmove g1f3\non go\nbestmove f3g1\non go\nbestmove g1f3\non go\nbestmove f3g1\n",
         "on go\nbestmove g8f6\non go\nbestmove f6g8\non go\nbestmove g8f6\non go\nbestmove f6g8\n", Outcome::draw,
         Termination::rules, "threefold repetition", 8},
        {"illegal", "on go\nbestmove e2e5\n", "", Outcome::blackWin, Termination::illegalMove, "white plays an illegal move 'e2e5'", 0},
        {"no move", "on go\nbestmove e2e4\n", "on go\nbestmove 0000\n", Outcome::whiteWin, Termination::illegalMove,
         "black plays an illegal move", 1},
        {"crash", "on go\ninfo depth 1 score cp 5\n@exit 3\n", "", Outcome::blackWin, Termination::crash,
         "white engine ended its output", 0},
        {"hang", "on go\n@sleep 5000\nbestmove e2e4\n", "", Outcome::blackWin, Termination::timeForfeit,
         "white loses on time", 0},
        {"garbled info", "on go\ninfo depth x score cp y\nbestmove e2e4\n", "on go\n@exit 0\n", Outcome::whiteWin,
         Termination::crash, "black engine ended", 1},
    };
    TimeControl tc;
    tc.kind = TimeControl::Kind::movetime;
    tc.movetime = 50;
    tc.margin = 0.1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const GameRecord g = play(dir, c.white, c.black, tc, {});
        EXPECT_EQ(g.outcome, c.outcome);
        EXPECT_EQ(g.termination, c.termination);
        EXPECT_NE(g.reason.find(c.reason), std::string::npos) << g.reason;
        EXPECT_EQ(g.moves.size(), c.moves);
        expectSound(g);
    }
}

TEST(MatchGames, LosesOnTheClock) {
    TempDir dir;
    TimeControl tc;
    tc.base = 0.3;
    tc.increment = 0;
    tc.margin = 0.05;
    // 0.2 s a move: the second move of white runs past 0.3 s + 0.05 s.
    const GameRecord g = play(dir, "on go\n@sleep 200\nbestmove g1f3\non go\n@sleep 200\nbestmove f3g1\n",
                              "on go\nbestmove g8f6\non go\nbestmove f6g8\n", tc, {});
    EXPECT_EQ(g.outcome, Outcome::blackWin);
    EXPECT_EQ(g.termination, Termination::timeForfeit);
    EXPECT_EQ(g.moves.size(), 2u);
}

// A white engine that thinks on black's time, in both ways an interface may ask it to;
// the knights go out and back until the start position stands a third time. Each move
// is charged its answer's seconds and a lost second more: the clock a ponder search gets
// shows it where the interface sends the clock after the move.
TEST(MatchGames, APonderingEngineIsAskedAsItsModeSays) {
    struct PonderCase {
        Ponder mode;
        const char* white;  // the answers to every "go", "go ponder" included, in turn
        size_t plainGos, ponderGos, ponderhits, stops;
        // The white clock of the first "go ponder", in ms: with "ponderhit" the clock
        // after the move (its lost second and its answer's cost, which a busy machine or a
        // sanitizer build makes anything up to seconds), with "stop" the one before it.
        long firstPonderLeast, firstPonderMost;
    };
    const char* out = "bestmove g1f3 ponder g8f6\n";
    const char* back = "bestmove f3g1 ponder f6g8\n";
    const auto blocks = [](std::initializer_list<const char*> answers) {
        std::string script;
        for (const char* a : answers) script += std::string("on go\n") + a;
        return script;
    };
    // With "ponderhit" the answer of each ponder search is played; with "stop" every
    // other answer is dropped and a plain "go" follows.
    const std::string hit = blocks({out, back, out, back, out});
    const std::string stop = blocks({out, back, back, out, out, back, back, out});
    const PonderCase cases[] = {
        {Ponder::hit, hit.c_str(), 1, 4, 3, 0, 50000, 59000},
        {Ponder::stop, stop.c_str(), 4, 4, 0, 3, 60000, 60000},
    };
    for (const PonderCase& c : cases) {
        SCOPED_TRACE(c.mode == Ponder::hit ? "hit" : "stop");
        TempDir dir;
        const std::string record = dir / "white.txt";
        Player w(patient({scriptedEngine(dir, "record " + record + "\n" + c.white, "white"), "", {}, c.mode}));
        const std::string replies = "on go\nbestmove g8f6\non go\nbestmove f6g8\n";
        Player b(patient({scriptedEngine(dir, replies + replies, "black"), "", {}}));
        w.start();
        b.start();
        TimeControl tc;
        tc.base = 60;
        tc.increment = 0;
        tc.loss = 1;
        const GameRecord g = playGame(w, b, std::string(Board::startFen), tc, {});
        w.quit();
        b.quit();
        EXPECT_EQ(g.termination, Termination::rules) << g.reason;
        EXPECT_EQ(g.moves.size(), 8u);
        std::vector<std::string> lines;
        std::istringstream in(readFile(record));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        const auto count = [&](const std::string& prefix) {
            return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
        };
        EXPECT_EQ(count("go wtime"), c.plainGos);
        EXPECT_EQ(count("go ponder"), c.ponderGos);
        EXPECT_EQ(count("ponderhit"), c.ponderhits);
        EXPECT_EQ(count("stop"), c.stops);
        const auto firstPonder = std::find_if(lines.begin(), lines.end(),
                                              [](const std::string& l) { return l.rfind("go ponder", 0) == 0; });
        ASSERT_NE(firstPonder, lines.end());
        ASSERT_EQ(firstPonder->rfind("go ponder wtime ", 0), 0u) << *firstPonder;
        const long wtime = std::stol(firstPonder->substr(std::string_view("go ponder wtime ").size()));
        EXPECT_GE(wtime, c.firstPonderLeast) << *firstPonder;
        EXPECT_LE(wtime, c.firstPonderMost) << *firstPonder;
    }
}

TEST(MatchGames, AdjudicationWhenBothAgree) {
    const char* whiteMoves = "on go\ninfo depth 3 score cp %d\nbestmove g1f3\non go\ninfo depth 3 score cp %d\nbestmove f3g1\n";
    const char* blackMoves = "on go\ninfo depth 3 score cp %d\nbestmove g8f6\non go\ninfo depth 3 score cp %d\nbestmove f6g8\n";
    const auto script = [](const char* pattern, int score) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, pattern, score, score);
        return std::string(buffer) + buffer;  // the knights go out and back twice
    };
    TimeControl tc;
    tc.kind = TimeControl::Kind::nodes;
    tc.nodes = 100;
    struct AdjudicationCase {
        int whiteScore, blackScore;
        Adjudication rule;
        Outcome outcome;
        Termination termination;
        size_t moves;
    } cases[] = {
        {0, 5, {2, 10, 1, 0, 1000}, Outcome::draw, Termination::adjudication, 4},
        {0, 5, {2, 10, 30, 0, 1000}, Outcome::draw, Termination::rules, 8},  // too early: repetition ends it
        {1500, -1200, {0, 10, 1, 2, 1000}, Outcome::whiteWin, Termination::adjudication, 4},
        {-1500, 1200, {0, 10, 1, 2, 1000}, Outcome::blackWin, Termination::adjudication, 4},
        {1500, 1200, {0, 10, 1, 2, 1000}, Outcome::draw, Termination::rules, 8},  // they disagree
    };
    for (const AdjudicationCase& c : cases) {
        TempDir dir;
        const GameRecord g = play(dir, script(whiteMoves, c.whiteScore).c_str(), script(blackMoves, c.blackScore).c_str(),
                                  tc, c.rule);
        EXPECT_EQ(g.outcome, c.outcome) << c.whiteScore << " " << c.blackScore;
        EXPECT_EQ(g.termination, c.termination) << g.reason;
        EXPECT_EQ(g.moves.size(), c.moves);
        expectSound(g);
    }
}

TEST(MatchThreads, ConcurrentGamesAreTalliedAndWritten) {
    TempDir dir;
    MatchOptions o;
    // The first engine only ever plays an illegal move; the second opens with Nf3.
    o.first = patient({scriptedEngine(dir, "on go\nbestmove e2e5\n", "bad"), "bad", {}});
    o.second = patient({scriptedEngine(dir, "on go\nbestmove g1f3\n", "good"), "good", {}});
    o.games = 6;
    o.concurrency = 3;
    o.tc.kind = TimeControl::Kind::movetime;
    o.tc.movetime = 20;
    o.pgnPath = dir / "games.pgn";
    std::ostringstream out;
    const MatchResult r = runMatch(o, out);
    EXPECT_EQ(r.tally.games(), 6);
    EXPECT_EQ(r.tally.losses, 6);
    EXPECT_EQ(r.faultsOfFirst, 6);
    EXPECT_EQ(r.byTermination[static_cast<int>(Termination::illegalMove)], 6);
    const std::vector<PgnGame> games = readPgn(readFile(o.pgnPath));
    ASSERT_EQ(games.size(), 6u);
    for (const PgnGame& g : games) {
        EXPECT_EQ(g.error, "");
        // White is the bad engine in odd rounds: no move; else Nf3 and the loss.
        const bool badWhite = std::stoi(g.tags.at("Round")) % 2 == 1;
        EXPECT_EQ(g.moves.size(), badWhite ? 0u : 1u);
        EXPECT_EQ(g.result, badWhite ? "0-1" : "1-0");
    }
    std::ostringstream summary;
    printSummary(o, r, summary);
    EXPECT_NE(summary.str().find("games 6: bad +0 =0 -6"), std::string::npos) << summary.str();
}

// Plays two short games between two processes of the program and checks that they end
// legally and that the PGN reads back.
void shortMatch(const std::string& engine) {
    TempDir dir;
    MatchOptions o;
    o.first = patient({engine, "one", {{"Hash", "16"}, {"Threads", "1"}}});
    o.second = patient({engine, "two", {{"Hash", "16"}, {"Threads", "1"}}});
    o.openings = {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"};
    o.concurrency = 2;
    o.tc.kind = TimeControl::Kind::nodes;
    o.tc.nodes = 1000;
    o.tc.hungAfter = 20;
    o.adjudication = {6, 5, 30, 3, 800};
    o.pgnPath = dir / "games.pgn";
    std::ostringstream out;
    const MatchResult r = runMatch(o, out);
    ASSERT_EQ(r.tally.games(), 2) << out.str();
    EXPECT_EQ(r.faultsOfFirst + r.faultsOfSecond, 0) << out.str();
    for (const GameRecord& g : r.games) expectSound(g);
    const std::vector<PgnGame> games = readPgn(readFile(o.pgnPath));
    ASSERT_EQ(games.size(), 2u);
    for (const PgnGame& g : games) {
        EXPECT_EQ(g.error, "");
        EXPECT_EQ(std::to_string(g.moves.size()), g.tags.at("PlyCount"));
        EXPECT_NE(g.result, "*");
    }
}

TEST(MatchEngines, TwoShortStockfishGames) {
    const std::string sf = program({"/usr/games/stockfish", "/usr/bin/stockfish"});
    if (sf.empty()) GTEST_SKIP() << "stockfish is not installed";
    shortMatch(sf);
}

TEST(MatchEngines, TwoShortOndrelGames) {
    const std::string ondrel = program({KOVALT_BINARY_DIR "/ondrel"});
    if (ondrel.empty()) GTEST_SKIP() << "ondrel is not built";
    shortMatch(ondrel);
}
