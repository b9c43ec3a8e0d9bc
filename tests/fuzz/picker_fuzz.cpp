// The move picker on any position the reader accepts, with any hash moves, killers and
// refutation move: it hands out legal moves only, each once, all of them outside the
// tactical-only mode, and the exchange evaluation of each is a sane number.
// Input: 11 bytes of picker settings (five move words, one flag byte), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "board/board.hpp"
#include "board/move.hpp"
#include "util/convert.hpp"

using namespace kovalt;

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stdout, "broken: %s\n", what);
        std::fflush(stdout);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::FILE* sink = std::fopen("/dev/null", "w")) stderr = sink;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto board = std::make_unique<Board>();
    static auto moves = std::make_unique<Moves>();
    static auto legal = std::make_unique<Moves>();
    static History history{};
    if (size < 11) return 0;
    Move word[5];
    for (int i = 0; i < 5; ++i) word[i] = static_cast<Move>(data[2 * i] | data[2 * i + 1] << 8);
    const uint8_t flags = data[10];
    try {
        board->set(std::string_view(reinterpret_cast<const char*>(data + 11), size - 11));
    } catch (const ConversionError&) {
    }

    legal->index = legal->end = 0;
    if (board->inCheck()) board->generateEvasions(*legal);
    else board->generateMoves(*legal);
    bool isLegalMove[4096 * 8] = {};
    for (uint64_t i = 0; i < legal->end; ++i) isLegalMove[legal->item[i].move & 0x7FFF] = true;

    // The search keeps its two hash moves and its two killers different.
    if (word[1] == word[0]) word[1] = 0;
    if (word[3] == word[2]) word[3] = 0;
    Moves& m = *moves;
    const Move hash[2] = {word[0], word[1]};
    const Move killers[2] = {word[2], word[3]};
    if (flags & 1) m.startCaptures(board->inCheck(), hash);
    else m.startMain(board->inCheck(), hash, killers, word[4], (flags & 2) ? &history : nullptr);
    history.good[1 + flags % 12][flags % 64] = static_cast<uint16_t>(flags * 97);

    bool seen[4096 * 8] = {};
    uint64_t handed = 0;
    for (;;) {
        const MoveItem& x = m.selectMove(*board);
        if (x.move == 0) break;
        require(x.move < 0x8000 && isLegalMove[x.move], "handed out a move that is not legal");
        require(!seen[x.move], "handed out a move twice");
        seen[x.move] = true;
        const int v = board->see(x.move);
        require(v >= -300 && v <= 310, "exchange value out of range");
        require(++handed <= legal->end, "more moves than legal moves");
    }
    if (!m.tacticalOnly || board->inCheck()) require(handed == legal->end, "a legal move was left out");
    require(m.selectMove(*board).move == 0, "an exhausted picker handed out a move");
    return 0;
}
