// The search behind the front end: the table size, the tasks, the clearing, and the
// search run of "go" with its answer.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "uci/uci.hpp"
#include "util/memory.hpp"

namespace kovalt {

namespace {

constexpr uint64_t bytesPerMegabyte = uint64_t(1) << 20;

}  // namespace

void Uci::resize(uint64_t mb) {
    mb = std::clamp<uint64_t>(mb, 1, hashMax);
    const uint64_t oldBytes = search.tt->entry.empty() ? 0 : (search.tt->entry.size() - 2) * sizeof(Entry);
    try {
        search.resize(mb * bytesPerMegabyte);
    } catch (const std::bad_alloc&) {
        // Memory for the new size could not be had: the old size stays.
        if (oldBytes > 0) search.resize(oldBytes);
        throw std::runtime_error("not enough memory for a table of " + std::to_string(mb) +
                                 " MB; the table keeps its size");
    }
    // The pawn caches of a smaller table leave their old blocks free in the allocator.
    releaseFreeMemory();
}

void Uci::threads(int n) {
    n = std::clamp(n, 1, threadsMax);
    const size_t old = search.task.size();
    try {
        search.setTaskCount(static_cast<size_t>(n));
        // Every task, old or new, starts afresh.
        for (size_t i = 0; i < search.task.size(); ++i) search.task[i]->clone(&search, static_cast<uint32_t>(i));
        search.mainTask = search.task[0].get();
        search.eval = search.mainTask->eval.get();
    } catch (...) {
        if (old > 0) search.setTaskCount(old);
        placeTasks();
        throw;
    }
    placeTasks();
    // The tasks dropped and the evaluators replaced leave their memory free in the
    // allocator, which would otherwise keep it for the process's life.
    releaseFreeMemory();
}

void Uci::clearSearch() {
    search.tt->clear();
    for (auto& task : search.task) task->clearTables();
}

void Uci::placeTasks() {
    for (auto& task : search.task) task->position(board);
}

void Uci::go(std::string_view text) {
    const int64_t received = Chrono::now();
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
    if (!pondering && !infinite) {
        bestmove();
        noteOverhead(Chrono::seconds(Chrono::now() - received), search.timer.time(), search.option.time.budget());
    }
}

void Uci::bestmove() {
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
    if (ponderOption && ponder != 0) message.send("bestmove ", toPan(best), " ponder ", toPan(ponder));
    else message.send("bestmove ", toPan(best));
}

void Uci::play() {
    // A ponder search is answered once: a "stop" right behind the "ponderhit" that
    // already brought the answer must not send a second "bestmove", which an interface
    // would take for the answer to its next "go". (After an infinite search a second
    // "stop" repeats the answer, as interfaces that ask twice expect.)
    if (!pondering && !infinite) return;
    pondering = false;
    bestmove();
}

void appendPart(std::string& out, const Option& o) {
    out += joinParts("Option(Time(", o.time.max.load(), ", ", o.time.extra.load(), "), Nodes(", o.nodes.limit,
                     "), Depth(", o.depth.first, ", ", o.depth.last, "), Score(", o.score.value, "), CPU(",
                     o.cpu.count, ", CPUAffinity(", o.cpu.affinity.offset, ", ", o.cpu.affinity.step, ")), ",
                     o.multiPV, ", ", o.gameMode, ", ", o.ponder.load(), ", ", o.sendInfo, ")");
}

}  // namespace kovalt
