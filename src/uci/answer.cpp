// A "go" run to its end and its answer: the search's limits, "bestmove", and the late
// answer of a ponder or infinite search to its "stop" or "ponderhit".
//
// Every "go" gets exactly one "bestmove". An ordinary search is answered when it ends.
// A ponder or infinite search is answered when a "stop" (or, pondering, a "ponderhit")
// ends it; one that ends by itself first keeps its answer until that line comes. A
// "stop" or "ponderhit" that no search waits for is passed over in silence.
#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

#include "uci/refusal.hpp"
#include "uci/uci.hpp"

namespace kovalt {

void Uci::go(std::string_view text) {
    const int64_t received = Chrono::now();
    // A search that still waits for its "stop" is answered first: the client has
    // moved on, and every "go" keeps its one answer, in order.
    sendLateAnswer();
    if (positionRefused) {
        answerNoPosition();
        return;
    }
    // Every search starts from the full root list: a "searchmoves" restriction of an
    // earlier search must not carry over.
    placeTasks();
    const GoWords limits = readGo(text);

    Option option;
    option.time.max = limits.max;
    option.time.extra = limits.extra;
    option.nodes.limit = limits.nodes;
    option.depth.first = 0;
    option.depth.last = limits.depth;
    option.score.value = 0;
    option.mate.moves = limits.mate;
    option.cpu.count = static_cast<int>(std::thread::hardware_concurrency());
    try {
        const Affinity a = readAffinity(affinity);
        option.cpu.affinity = CPUAffinity{a.offset, a.step};
    } catch (const std::exception& e) {
        message.send("info error Affinity ignored: ", e.what());
    }
    // More lines than moves to search would only add empty lines.
    const uint64_t rootMoves = moves.end > 0 ? moves.end : search.mainTask->moves.end;
    option.multiPV = std::clamp(multiPv, 1, static_cast<int>(std::max<uint64_t>(rootMoves, 1)));
    option.gameMode = notAnalysing && multiPv == 1 && clock[board.player].time > 0;
    option.ponder = pondering;
    option.sendInfo = true;
    message.log<'#'>("search options: ", option);

    try {
        search.go(option, moves);
    } catch (const std::exception& e) {
        // Every thread has been joined; the interface still waits for its answer,
        // which the root list can give.
        message.send("info error search failed: ", e.what());
    }
    // Pondering turns into an ordinary search on "ponderhit"; a "stop" taken by the
    // search asks for the answer at once.
    const bool waits = (infinite || (pondering && !search.ponderhitTaken)) && !search.stopTaken;
    const Task& main = *search.mainTask;
    const Move best = main.moves.end > 0 ? main.moves.item[0].move : Move(0);
    if (!waits) {
        bestmove();
        // Every answer that is played shows what a move costs beyond the search's own
        // time: a plain search's from its "go", a ponder search's from its "ponderhit"
        // (its time before that ran while the move was not yet due). The answer of a
        // ponder search that a "stop" ended is not played.
        if (pondering && search.ponderhitTaken) {
            const double before = search.ponderhitAt;
            noteOverhead(Chrono::seconds(Chrono::now() - search.ponderhitStamp), search.timer.time() - before,
                         search.option.time.budget() - before, best);
        } else if (pondering) {
            ponderMissed();
        } else if (!infinite) {
            noteOverhead(Chrono::seconds(Chrono::now() - received), search.timer.time(), search.option.time.budget(),
                         best);
        }
        return;
    }
    lateAnswer = answerWithin();
    lateAnswerOnPonderhit = pondering && !search.ponderhitTaken;
    // Should the "ponderhit" come, the answer is played at once.
    ponderHitCounts = lateAnswerOnPonderhit && std::isfinite(search.option.time.budget());
    ponderHit = ponderHitCounts ? chainAfter(best, 0.0) : LastMove{};
}

void Uci::answerNoPosition() {
    // Whatever the words (a ponder or infinite search too): the answer comes now, and
    // nothing waits for a "stop" or "ponderhit". The client's clock runs on through this
    // answer, so the next "go" tells nothing about the last move's cost.
    pondering = infinite = false;
    forgetLastMove();
    message.send(refusal::noPositionToSearch);
    message.send("bestmove ", toPan(Move(0)));
}

void Uci::sendLateAnswer() {
    if (lateAnswer.empty()) return;
    const std::string line = std::move(lateAnswer);
    lateAnswer.clear();
    // Sent without its "ponderhit": the move pondered on was not played, nor is this.
    if (lateAnswerOnPonderhit) ponderMissed();
    lateAnswerOnPonderhit = false;
    message.send(line);
}

void Uci::play(bool ponderhit) {
    if (ponderhit && !lateAnswerOnPonderhit) return;
    if (!ponderhit) {
        sendLateAnswer();
        return;
    }
    // The move pondered on was played, and the search had already ended: the answer
    // is played at once, and costs what it takes from here.
    const int64_t heard = Chrono::now();
    lateAnswerOnPonderhit = false;
    sendLateAnswer();
    lastMove = LastMove{};
    if (!ponderHitCounts) return;  // no time limit: nothing to measure
    takeOverhead(Chrono::seconds(Chrono::now() - heard));
    lastMove = ponderHit;
}

std::string Uci::answer() {
    Task& main = *search.mainTask;
    const Move best = main.moves.end > 0 ? main.moves.item[0].move : Move(0);
    Move ponder = 0;
    if (main.info.pv[0].n >= 2) {
        ponder = main.info.pv[0].move[1];
    } else if (!search.timer.running && best != 0 && main.board && main.board->isLegal(best) &&
               !main.board->isFull()) {
        // No reply in the principal variation: the table may know one.
        Board& b = *main.board;
        b.update(best);
        Entry::Data hit;
        if (search.tt->probe(b.key(), hit) && b.isLegal(hit.move[0])) ponder = hit.move[0];
        b.restore(best);
    }
    if (ponderOption && ponder != 0) return joinParts("bestmove ", toPan(best), " ponder ", toPan(ponder));
    return joinParts("bestmove ", toPan(best));
}

std::string Uci::moveAlone() const {
    // "bestmove e7e8q" fits in the text's own room: this line needs no memory.
    const Task& main = *search.mainTask;
    return joinParts("bestmove ", toPan(main.moves.end > 0 ? main.moves.item[0].move : Move(0)));
}

std::string Uci::answerWithin() {
    try {
        return answer();
    } catch (const std::bad_alloc&) {
        return moveAlone();  // the search's answer is never lost for lack of memory
    }
}

void Uci::bestmove() {
    const std::string line = answerWithin();
    try {
        message.send(line);
    } catch (const std::bad_alloc&) {
        message.send(moveAlone());  // nothing was sent: the move alone goes instead
    }
}

}  // namespace kovalt
