// Plays ondrel against a Debian UCI engine (toga2 by default) from a few openings, each
// with both colours, at a short clock, and reports what went wrong on the way: protocol
// errors (an engine that stops answering or dies), illegal moves, time forfeits. The
// score and an Elo difference with its interval come last, for what they are worth at
// such short games.
//
//   ondrel_vs_peer [ondrel path] [peer path] [rounds] [base ms] [increment ms]
//   defaults:       build/ondrel  /usr/games/toga2  1   4000      50
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "client/engine.hpp"
#include "util/util.hpp"

using namespace kovalt;

namespace {

// A few openings, as move lists from the start position.
const std::vector<std::string> openings{
    "e2e4 e7e5 g1f3 b8c6 f1b5",      // Spanish
    "d2d4 d7d5 c2c4 e7e6 b1c3",      // Queen's gambit declined
    "e2e4 c7c5 g1f3 d7d6 d2d4",      // Sicilian
    "c2c4 g8f6 b1c3 e7e5 g2g3",      // English
    "d2d4 g8f6 c2c4 g7g6 b1c3",      // King's Indian
};

// Checked before each move, so a game that reaches this ply count keeps whitePoints at 0.5 and the
// end text "draw by length" that play starts with.
constexpr int maxPlies = 300;  // adjudicated a draw beyond this

// Totals over all games. play adds the fault counts, and main adds the games and results after
// each call. The two-element arrays are indexed by `who`, the same index as the engines array.
struct Tally {
    int games = 0;
    // The sum of the values play returns: 1 for a win, 0.5 for a draw and 0 for a loss.
    double points = 0;  // ondrel's
    int wins = 0, draws = 0, losses = 0;
    int illegal[2] = {0, 0};     // by player: 0 ondrel, 1 peer
    int protocol[2] = {0, 0};
    int forfeits[2] = {0, 0};
};

// Used for the first start of both engines and again by play, which uses it to replace an engine
// after a protocol error.
std::unique_ptr<Engine> launch(const std::string& path) {
    auto engine = std::make_unique<Engine>(path);
    engine->start();
    engine->handshake(32, 1, false, false);
    return engine;
}

// Plays one game; `ondrelWhite` chooses the colours. Returns ondrel's points.
double play(const std::string& opening, bool ondrelWhite, std::unique_ptr<Engine> (&engines)[2], Tally& tally,
            double base, double inc) {
    // The board has to follow the same position the engines are given by "position startpos
    // moves". So each opening move is applied here and also appended to `moves`.
    Board board;
    std::string moves;
    // Splits the opening at spaces, and the last word runs to the end of the string. For "e2e4
    // e7e5": i=0, j=4 gives "e2e4" and i=5; then j=npos gives "e7e5" and i=size, which ends the
    // loop.
    for (size_t i = 0; i < opening.size();) {
        const size_t j = opening.find(' ', i);
        const std::string word = opening.substr(i, j == std::string::npos ? std::string::npos : j - i);
        board.update(fromPan(word));
        // Each move is preceded by a space, so the text is " e2e4 e7e5 ..." and follows the
        // "position startpos moves" prefix.
        moves += ' ';
        moves += word;
        i = j == std::string::npos ? opening.size() : j + 1;
    }
    for (auto& e : engines) e->newGame();
    // Remaining seconds, indexed by colour. clock[0] goes out as wtime and clock[1] as btime.
    double clock[2] = {base, base};
    const char* end = "draw by length";
    double whitePoints = 0.5;
    for (;;) {
        const Result r = board.isGameOver();
        if (r == Result::whiteWin || r == Result::blackWin) {
            whitePoints = r == Result::whiteWin ? 1.0 : 0.0;
            end = "mate";
            break;
        }
        // Any finished result other than a mate counts as a draw for white.
        if (r != Result::game) {
            end = r == Result::stalemate ? "stalemate" : r == Result::repetition ? "repetition" : "draw";
            break;
        }
        if (board.ply >= maxPlies) break;

        const Color mover = board.player;
        // ondrelWhite true with white to move gives true==true, so 0 (ondrel). ondrelWhite false
        // with white to move gives true==false, so 1 (peer).
        const int who = (mover == Color::white) == ondrelWhite ? 0 : 1;  // 0 ondrel, 1 peer
        Engine& e = *engines[who];
        // White's points if the side to move loses: 0 when white moves and 1 when black moves.
        const double loser = mover == Color::white ? 0.0 : 1.0;
        try {
            e.send("position startpos moves", moves);
            Chrono chrono;
            char limits[160];
            // Seconds become whole milliseconds by truncation, so 4 s is sent as wtime 4000. Both
            // sides get the same increment.
            std::snprintf(limits, sizeof limits, " wtime %d btime %d winc %d binc %d",
                          static_cast<int>(clock[0] * 1000), static_cast<int>(clock[1] * 1000),
                          static_cast<int>(inc * 1000), static_cast<int>(inc * 1000));
            e.go(limits, chrono);
            const Move m = e.awaitBestMove(chrono, false);
            // The time from go to bestmove, measured on chrono.
            const double used = chrono.time();
            clock[mover] -= used;
            // Checked before the increment is added. With 0.03 s left and 0.05 s used, the clock
            // is -0.02 and the game is forfeited. The printed "left" value is the clock before
            // this move.
            if (clock[mover] < 0) {
                std::printf("  %s used %.3f s with %.3f s left\n", who == 0 ? "ondrel" : "peer", used,
                            clock[mover] + used);
                ++tally.forfeits[who];
                whitePoints = loser;
                end = "time forfeit";
                break;
            }
            clock[mover] += inc;
            // Legality is checked only after the clock. A move that is both late and illegal
            // counts as a forfeit.
            if (!board.isLegal(m)) {
                ++tally.illegal[who];
                whitePoints = loser;
                end = "illegal move";
                std::printf("  illegal move %s by %s in %s\n", toPan(m).c_str(), who == 0 ? "ondrel" : "peer",
                            board.toFen().c_str());
                break;
            }
            board.update(m);
            moves += ' ';
            moves += toPan(m);
        } catch (const std::exception& error) {
            ++tally.protocol[who];
            whitePoints = loser;
            end = "protocol error";
            std::printf("  protocol error of %s: %s\n", who == 0 ? "ondrel" : "peer", error.what());
            engines[who]->stop();
            // command[0] is read from the stopped engine before the assignment destroys it. The
            // next game then calls newGame on a fresh process. If launch throws here, the
            // exception leaves play and reaches main's catch.
            engines[who] = launch(engines[who]->command[0]);
            break;
        }
    }
    // Converts white's points to ondrel's points for the colour it played.
    const double points = ondrelWhite ? whitePoints : 1.0 - whitePoints;
    // tally.games is increased by main only after play returns, hence the +1.
    std::printf("game %d: %s %s, %d plies, %s: ondrel %.1f\n", tally.games + 1, ondrelWhite ? "white" : "black",
                opening.c_str(), board.ply, end, points);
    std::fflush(stdout);
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string ondrel = argc > 1 ? argv[1] : "build/ondrel";
    const std::string peer = argc > 2 ? argv[2] : "/usr/games/toga2";
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
    // Milliseconds become seconds, so the defaults 4000 and 50 give 4 s and 0.05 s.
    const double base = (argc > 4 ? std::atof(argv[4]) : 4000) / 1000;
    const double inc = (argc > 5 ? std::atof(argv[5]) : 50) / 1000;
    try {
        // Index 0 is ondrel and index 1 is the peer, matching `who` in play.
        std::unique_ptr<Engine> engines[2] = {launch(ondrel), launch(peer)};
        std::printf("%s against %s, %g s + %g s per move\n", engines[0]->name.c_str(), engines[1]->name.c_str(), base,
                    inc);
        Tally tally;
        // Each round plays every opening with both colours: 5 openings × 2 = 10 games per round.
        for (int round = 0; round < rounds; ++round)
            for (const std::string& opening : openings)
                for (const bool white : {true, false}) {
                    const double p = play(opening, white, engines, tally, base, inc);
                    ++tally.games;
                    tally.points += p;
                    (p == 1.0 ? tally.wins : p == 0.0 ? tally.losses : tally.draws)++;
                }
        for (auto& e : engines) e->quit();

        const double n = tally.games, score = tally.points / n;
        // Elo from the score, with a 95 % interval from the per-game variance.
        const auto elo = [](double s) { return -400.0 * std::log10(1.0 / std::clamp(s, 0.001, 0.999) - 1.0); };
        // Variance of the per-game result around the mean. Example: 6 wins, 2 draws and 2 losses
        // give score 0.7, variance (6·0.09 + 2·0.04 + 2·0.49)/10 = 0.16, and margin 1.96·√0.016 ≈
        // 0.25.
        const double variance = (tally.wins * std::pow(1 - score, 2) + tally.draws * std::pow(0.5 - score, 2) +
                                 tally.losses * std::pow(0 - score, 2)) / n;
        const double margin = 1.96 * std::sqrt(variance / n);
        // The score is clamped to 0.001–0.999 inside elo, so a 100 % score prints about +1200
        // instead of infinity. For 0.7, elo is −400·log10(0.4286) ≈ +147.
        std::printf("\nondrel: +%d =%d -%d of %d games, score %.1f%%, Elo %+.0f [%+.0f, %+.0f]\n", tally.wins,
                    tally.draws, tally.losses, tally.games, 100 * score, elo(score), elo(score - margin),
                    elo(score + margin));
        std::printf("protocol errors: ondrel %d, peer %d; illegal moves: ondrel %d, peer %d; time forfeits: "
                    "ondrel %d, peer %d\n",
                    tally.protocol[0], tally.protocol[1], tally.illegal[0], tally.illegal[1], tally.forfeits[0],
                    tally.forfeits[1]);
        // Only ondrel's protocol errors and illegal moves fail the run. Peer faults and time
        // forfeits never change the status.
        return tally.protocol[0] + tally.illegal[0] > 0 ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ondrel_vs_peer: %s\n", error.what());
        return 1;
    }
}
