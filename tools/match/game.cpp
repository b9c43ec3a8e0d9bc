/*
 * Runs one engine-versus-engine game. playGame sets the board from the FEN, then loops: it asks
 * the side to move for an answer through its Player, and checks in turn for a rule ending, a
 * crash, a time loss and an illegal move before it plays the move. The UCI position command grows
 * by one move per ply and is sent in full with each go. Per-side clocks, the replies each side
 * ponders on and an Agreement of recent scores carry state from ply to ply. Adjudication ends the
 * game once both sides' scores agree on a winner or on a draw.
 */
#include "match/game.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "board/board.hpp"
#include "board/move.hpp"

namespace kovalt::match {

namespace {


// "%g" gives the shortest form, so 10 prints as "10" and 0.1 as "0.1", which keeps PGN
// time-control text such as "10+0.1" tidy.
std::string number(double x) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", x);
    return buffer;
}

// The side's score turned to white's view; mates count as very large.
int32_t whiteView(int32_t score, Color mover) { return mover == Color::white ? score : -score; }

std::string_view colorName(Color c) { return c == Color::white ? "white" : "black"; }

Outcome winFor(Color c) { return c == Color::white ? Outcome::whiteWin : Outcome::blackWin; }

// Running counts of agreeing scores for adjudication.
struct Agreement {
    int draw[2] = {0, 0};       // by the reporting side: consecutive drawish scores
    int winning[2][2] = {};     // [reporter][side ahead]: consecutive scores beyond winScore

    // Called once per ply for the side that just moved, so each reporter's counters only see its
    // own scores. Example with winScore 1000: white reports +1200 three times and black reports
    // -1300 three times (white view +1300), so winning[white][white] and winning[black][white]
    // both reach 3.
    void add(Color reporter, int32_t score, const Adjudication& a) {
        // INT32_MIN is the no-score marker; it breaks every streak of that reporter, so
        // adjudication needs scores that come without a gap.
        if (score == INT32_MIN) {  // no score: no agreement
            draw[reporter] = 0;
            winning[reporter][0] = winning[reporter][1] = 0;
            return;
        }
        const int32_t white = whiteView(score, reporter);
        draw[reporter] = std::abs(white) <= a.drawScore ? draw[reporter] + 1 : 0;
        winning[reporter][Color::white] = white >= a.winScore ? winning[reporter][Color::white] + 1 : 0;
        winning[reporter][Color::black] = -white >= a.winScore ? winning[reporter][Color::black] + 1 : 0;
    }
};

// A player that lost by a fault is started afresh; when even that fails, the game
// still counts and the next game's set-up tries once more (and gives up the match).
void restartAfterFault(Player& p) {
    // An EngineError from the restart is swallowed, so playGame still returns its finished record.
    try {
        p.restart();
    } catch (const EngineError&) {
    }
}

}  // namespace

// Example: movetime 100 ms gives "0.1/move"; a clock of 10 s with 0.1 s increment gives "10+0.1".
std::string TimeControl::pgnText() const {
    switch (kind) {
        case Kind::clock: return number(base) + "+" + number(increment);
        case Kind::movetime: return number(static_cast<double>(movetime) / 1000.0) + "/move";
        case Kind::nodes: return std::to_string(nodes) + " nodes/move";
        case Kind::depth: return "depth " + std::to_string(depth) + "/move";
    }
    return "-";
}

// Result::game means play goes on; it falls through to a default RuleEnd whose outcome is
// unfinished, which playGame takes as "keep playing".
RuleEnd ruleEnd(const Board& board) {
    switch (board.isGameOver()) {
        case Result::whiteWin: return {Outcome::whiteWin, "white mates"};
        case Result::blackWin: return {Outcome::blackWin, "black mates"};
        case Result::stalemate: return {Outcome::draw, "stalemate"};
        case Result::repetition: return {Outcome::draw, "threefold repetition"};
        case Result::fifty: return {Outcome::draw, "fifty-move rule"};
        case Result::insufficientMaterial: return {Outcome::draw, "insufficient material"};
        case Result::game: break;
    }
    return {};
}

GameRecord playGame(Player& white, Player& black, const std::string& fen, const TimeControl& tc,
                    const Adjudication& adjudication) {
    GameRecord game;
    game.white = white.name();
    game.black = black.name();
    game.timeControl = tc.pgnText();
    auto board = std::make_unique<Board>();
    board->set(fen);
    game.fen = board->toFen();
    // Kept apart from `position` because the ponder command at the first move must start again
    // from this plain start command.
    const std::string startCommand = "position fen " + game.fen;

    Player* players[2] = {&white, &black};
    for (Player* p : players) p->newGame();
    double clock[2] = {tc.base, tc.base};
    Agreement agreement;
    std::string position = startCommand;
    bool firstMove = true;
    // Zero means nothing is expected; it is set only after a legal reply is found to ponder on.
    Move expected[2] = {0, 0};  // the reply each side ponders on
    const auto clockWords = [&] {
        // Clock values are clamped to at least 1 ms and rounded, so an overdrawn clock of -0.2 s
        // is sent as "1" and 9.6 s as "9600".
        const auto ms = [](double s) { return std::to_string(std::llround(std::max(s, 0.001) * 1000)); };
        return "wtime " + ms(clock[0]) + " btime " + ms(clock[1]) + " winc " + ms(tc.increment) + " binc " +
               ms(tc.increment);
    };

    const auto end = [&](Outcome outcome, Termination termination, std::string reason) {
        game.outcome = outcome;
        game.termination = termination;
        game.reason = std::move(reason);
    };

    for (;;) {
        if (RuleEnd r = ruleEnd(*board); r.outcome != Outcome::unfinished) {
            end(r.outcome, Termination::rules, r.reason);
            break;
        }
        if (board->isFull()) {  // cannot happen by the rules above; the record stack is finite
            end(Outcome::draw, Termination::adjudication, "game too long");
            break;
        }
        const Color side = board->player;
        Player& mover = *players[side];

        std::string go;
        double limit = 0;
        switch (tc.kind) {
            case TimeControl::Kind::clock:
                go = "go " + clockWords();
                // Example: 9.6 s left, margin 0.1 and loss 0.05 give a limit of 9.6 + 0.1 - 0.05 =
                // 9.65 s.
                limit = clock[side] + tc.margin;
                break;
            case TimeControl::Kind::movetime:
                go = "go movetime " + std::to_string(tc.movetime);
                limit = static_cast<double>(tc.movetime) / 1000.0 + tc.margin;
                break;
            case TimeControl::Kind::nodes:
                go = "go nodes " + std::to_string(tc.nodes);
                // Node and depth searches have no clock of their own, so only the hang timeout
                // bounds them.
                limit = tc.hungAfter;
                break;
            case TimeControl::Kind::depth:
                go = "go depth " + std::to_string(tc.depth);
                limit = tc.hungAfter;
                break;
        }
        limit -= tc.loss;
        Player::Answer answer;
        // A ponderhit only fits when this side's pondered reply is exactly the move just played
        // and the player runs in hit mode; every other case stops the ponder search and starts a
        // fresh go.
        const bool hit = mover.pondering() && mover.ponderMode() == Ponder::hit && expected[side] == game.moves.back();
        if (hit) {
            answer = mover.ponderhit(limit);
        } else {
            // A ponder search on another reply, or one that always ends so: its "stop"
            // and answer are part of the move's time.
            double stopping = 0;
            if (mover.pondering()) {
                const Player::Answer dropped = mover.stopPondering(limit);
                stopping = dropped.seconds;
                // A stop that returns a crash or timeout becomes the answer and skips think, so
                // the fault is judged below like any other.
                if (dropped.kind != Player::Answer::Kind::move) answer = dropped;
            }
            if (answer.kind == Player::Answer::Kind::move) {
                answer = mover.think(position, go, limit - stopping);
                answer.seconds += stopping;
            }
        }
        const std::string who(colorName(side));
        if (answer.kind == Player::Answer::Kind::crash) {
            end(winFor(opponent(side)), Termination::crash, who + " engine ended its output");
            restartAfterFault(mover);
            break;
        }
        // An answer that arrives after the limit still loses, but only a timeout (no answer at
        // all) restarts the engine, because a late answer leaves the engine ready for the next
        // game.
        if (answer.kind == Player::Answer::Kind::timeout || answer.seconds > limit) {
            end(winFor(opponent(side)), Termination::timeForfeit,
                who + " loses on time (" + number(answer.seconds) + " s)");
            if (answer.kind == Player::Answer::Kind::timeout) restartAfterFault(mover);
            break;
        }
        // A zero move means the engine's text did not parse as a move.
        if (answer.move == 0 || !board->isLegal(answer.move)) {
            end(winFor(opponent(side)), Termination::illegalMove, who + " plays an illegal move '" + answer.text + "'");
            restartAfterFault(mover);  // its idea of the position is not ours
            break;
        }
        // Example: 10 s, increment 0.1, a 0.5 s answer and loss 0 leave 9.6 s. Only clock games
        // touch the clock.
        if (tc.kind == TimeControl::Kind::clock) clock[side] += tc.increment - answer.seconds - tc.loss;

        board->update(answer.move);
        // Thinking on the opponent's time, on the reply the answer expects.
        if (tc.kind == TimeControl::Kind::clock && mover.ponderMode() != Ponder::off) {
            const Move reply = fromPan(answer.ponder);
            // `position` does not yet hold this move, so the ponder line appends both the move and
            // the expected reply; the ply bound keeps that reply within the board's fixed record
            // stack.
            if (reply != 0 && board->isLegal(reply) && board->ply + 1 < Board::stackSize - 1) {
                expected[side] = reply;
                const std::string then = (firstMove ? startCommand + " moves " : position + " ") +
                                         toPan(answer.move) + " " + toPan(reply);
                // The clocks after this move, or those of the "go" it answered.
                const std::string clocks = mover.ponderMode() == Ponder::hit ? clockWords() : go.substr(3);
                mover.ponder(then, "go ponder " + clocks);
            }
        }
        game.moves.push_back(answer.move);
        game.notes.push_back({answer.score, answer.depth, answer.seconds});
        // The position command only ever grows: the first move adds " moves " and each later one a
        // space and the move.
        position = firstMove ? startCommand + " moves " + toPan(answer.move) : position + " " + toPan(answer.move);
        firstMove = false;

        agreement.add(side, answer.score, adjudication);
        // Example: ply + plyOffset of 79 gives 79 / 2 + 1 = 40, so a drawAfter of 40 allows a draw
        // from here.
        const int fullMove = (board->ply + board->plyOffset) / 2 + 1;
        if (adjudication.winMoves > 0) {
            bool decided = false;
            for (Color c : {Color::white, Color::black}) {
                // Both reporters must have seen the same side ahead for winMoves of their own
                // consecutive moves.
                if (agreement.winning[0][c] >= adjudication.winMoves && agreement.winning[1][c] >= adjudication.winMoves) {
                    end(winFor(c), Termination::adjudication, "both engines see " + std::string(colorName(c)) + " winning");
                    decided = true;
                }
            }
            if (decided) break;
        }
        // Draw counters run per reporter, so each side needs drawMoves drawish scores of its own
        // in a row, and none count before the full move drawAfter.
        if (adjudication.drawMoves > 0 && fullMove >= adjudication.drawAfter &&
            agreement.draw[0] >= adjudication.drawMoves && agreement.draw[1] >= adjudication.drawMoves) {
            end(Outcome::draw, Termination::adjudication, "both engines see a draw");
            break;
        }
    }
    return game;
}

}  // namespace kovalt::match
