// The local command "perft": leaf counts of the legal move tree and the speed of the
// move generator.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "board/board.hpp"
#include "board/searchable.hpp"
#include "uci/local.hpp"
#include "uci/refusal.hpp"
#include "uci/uci.hpp"
#include "util/util.hpp"

namespace kovalt {

namespace {

constexpr int defaultDepth = 6;
// A FEN is six words: the option's value and five more.
constexpr int fenMoreWords = 5;

struct PerftOptions {
    std::string fen;
    bool div = false;
    int32_t depth = defaultDepth;
    bool loop = false;
    bool bulk = false;
    bool help = false;
};

void countDepth(Board& board, int depth, const PerftOptions& o) {
    Chrono chrono{};
    chrono.start();
    const uint64_t count = depth < 1 ? 1 : board.perft(depth, o.bulk, o.div);
    chrono.stop();
    const double seconds = chrono.time();
    std::printf("perft %d: %" PRIu64 " leaves const %.3fs (%" PRIu64 " leaves/s)\n", depth, count, seconds,
                perSecond(count, seconds));
    std::fflush(stdout);
}

}  // namespace

void perftCommand(std::string_view line, Board& board, bool& positionRefused) {
    PerftOptions o;
    const OptionSpec options[] = {
        {"fen", 'f', &o.fen, fenMoreWords}, {"div", 0, &o.div},   {"depth", 'd', &o.depth},
        {"loop", 'l', &o.loop},              {"bulk", 'b', &o.bulk}, {"help", 'h', &o.help},
    };
    if (!readCommandOptions(line, options)) return;

    if (o.help) std::puts("perft [--depth|-d <depth>] [--fen|-f <fen>] [--div]  | [--loop|-l] [--bulk|-b] [--help|-h]");
    if (!o.fen.empty()) {
        // Read on a copy: a text the reader refuses, or a position the engine cannot
        // count (too many men for a move list), leaves the engine's position as it
        // was. A count is no game: unlike a refused "position", it leaves the
        // client's position standing.
        auto next = std::make_unique<Board>(board);
        if (const char* bad = next->read(o.fen).refused) {
            std::puts(refusal::perftAnswer(refusal::badFen(bad)).c_str());
            std::fflush(stdout);
            return;
        }
        if (const std::string_view why = unsearchable(*next); !why.empty()) {
            std::puts(refusal::perftAnswer(refusal::notTaken(why)).c_str());
            std::fflush(stdout);
            return;
        }
        board = *next;
        positionRefused = false;
    } else if (positionRefused) {
        // The board still holds the position before the refused one, which the client
        // no longer means.
        std::puts(refusal::noPositionToCount);
        std::fflush(stdout);
        return;
    }
    // Every ply of the count takes one of the board's per-ply records.
    const int deepest = Board::stackSize - 1 - board.ply;
    if (o.depth > deepest) {
        std::printf("perft: depth %d is beyond the board's %d free records; counting to depth %d\n", o.depth,
                    deepest, deepest);
        o.depth = deepest;
    }
    std::printf("%s\n", board.toString().c_str());
    std::fflush(stdout);
    for (int d = o.loop ? 0 : o.depth; d <= o.depth; ++d) countDepth(board, d, o);
}

}  // namespace kovalt
