// The search behind the front end: the table size, the tasks and the clearing.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "search/eval.hpp"
#include "uci/uci.hpp"
#include "util/memory.hpp"

namespace kovalt {

namespace {

constexpr uint64_t bytesPerMegabyte = uint64_t(1) << 20;

}  // namespace

void Uci::resize(uint64_t mb) {
    mb = std::clamp<uint64_t>(mb, 1, hashMax);
    try {
        search.resize(mb * bytesPerMegabyte);
    } catch (const std::bad_alloc&) {
        // The search has put every part back as it was.
        throw std::runtime_error("not enough memory for a table of " + std::to_string(mb) +
                                 " MB; the table keeps its size");
    }
}

void Uci::threads(int n) {
    n = std::clamp(n, 1, threadsMax);
    const size_t old = search.task.size();
    try {
        search.setTaskCount(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        // The tasks that were there are untouched.
        throw std::runtime_error("not enough memory for " + std::to_string(n) + " search threads; the search keeps " +
                                 std::to_string(old));
    }
    // Every task, old or new, starts afresh; none takes memory for it now.
    for (size_t i = 0; i < search.task.size(); ++i) search.task[i]->clone(&search, static_cast<uint32_t>(i));
    search.mainTask = search.task[0].get();
    search.eval = search.mainTask->eval.get();
    placeTasks();
    // The tasks dropped leave their memory free in the allocator, which would otherwise
    // keep it for the process's life.
    releaseFreeMemory();
}

void Uci::clearSearch() {
    search.tt->clear();
    for (auto& task : search.task) {
        task->clearTables();
        if (task->eval) task->eval->clearCache();
    }
}

void Uci::placeTasks() {
    for (auto& task : search.task) task->position(board);
}

void appendPart(std::string& out, const Option& o) {
    out += joinParts("Option(Time(", o.time.max.load(), ", ", o.time.extra.load(), "), Nodes(", o.nodes.limit,
                     "), Depth(", o.depth.first, ", ", o.depth.last, "), Score(", o.score.value, "), CPU(",
                     o.cpu.count, ", CPUAffinity(", o.cpu.affinity.offset, ", ", o.cpu.affinity.step, ")), ",
                     o.multiPV, ", ", o.gameMode, ", ", o.ponder.load(), ", ", o.sendInfo, ")");
}

}  // namespace kovalt
