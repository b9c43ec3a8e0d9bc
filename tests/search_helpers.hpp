#pragma once
// A whole single-task search run on the calling thread, without the thread launch and
// polling of a real "go": the table aged, the task's learnt tables cleared and reset,
// the stopwatch started, then the task's thread body called directly.
//
// Limits: the depth limit ends the iterations; a node limit is kept by the task itself
// (every task stops once its own count reaches the limit), so it works here without a
// polling thread. No time limit is set.
#include <cstdint>
#include <limits>
#include <string_view>

#include "board/board.hpp"
#include "search/search.hpp"
#include "util/score.hpp"

namespace kovalt::testing {

struct SingleSearch {
    TranspositionTable table;
    Search search;

    explicit SingleSearch(uint64_t megabytes = 16) {
        search.tt = &table;
        table.resize(megabytes << 20);
        table.clear();
        search.setTaskCount(1);
    }

    int firstDepth = 1;  // the first iteration's depth, as the table would give it

    Task& task() { return *search.mainTask; }

    void setPosition(std::string_view fen) {
        Board board;
        board.set(fen);
        task().position(board);
    }
    void setPosition(const Board& board) { task().position(board); }

    // Searches the position to `depth` (or `nodes`) and returns the best move.
    Move run(int depth, uint64_t nodes = Option::noNodeLimit, int multiPV = 1, bool sendInfo = false) {
        start(depth, nodes, multiPV, sendInfo);
        task().iterate();
        search.timer.stop();
        return task().moves.item[0].move;
    }

    // One node searched with a full window at the root position, without the root
    // search around it.
    int node(int depth) {
        start(depth, Option::noNodeLimit, 1, false);
        const int score = task().alphaBeta(-mateInPlies(1), mateInPlies(1), depth, 0);
        search.timer.stop();
        return score;
    }

    // Everything a search does before the thread body runs.
    void start(int depth, uint64_t nodes, int multiPV, bool sendInfo) {
        Option option;
        option.time.max = std::numeric_limits<double>::infinity();
        option.time.extra = std::numeric_limits<double>::infinity();
        option.nodes.limit = nodes;
        option.depth.first = firstDepth;
        option.depth.last = depth;
        option.multiPV = multiPV;
        option.sendInfo = sendInfo;
        search.option = option;
        search.timer.start();
        table.newSearch();
        task().clearTables();
        task().prepare(Moves{});
        task().depthDone = 0;
    }

    int score(int line = 0) { return task().info.score[line]; }
    uint64_t nodes() { return task().nodes; }
};

}  // namespace kovalt::testing
