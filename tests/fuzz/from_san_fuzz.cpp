// fromSan over arbitrary text: the first byte picks one of a few positions, the rest is
// the move text. The reader must not read past the text, must leave the board as it
// was and must return 0 or a legal move; a text it refuses as fitting two moves or as
// holding more than a move must name legal moves, and the move's own text must lie
// within the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "board/board.hpp"
#include "board/move.hpp"

namespace {

constexpr std::string_view fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
    "6k1/8/8/8/8/Q1Q5/8/Q3K3 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
};

struct Boards {
    std::unique_ptr<kovalt::Board> board[std::size(fens)];
    Boards() {
        for (size_t i = 0; i < std::size(fens); ++i) {
            board[i] = std::make_unique<kovalt::Board>();
            board[i]->set(fens[i]);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's warning and error lines would flood the log; sanitizer reports
    // write to file descriptor 2 directly and still get through.
    if (FILE* null = std::fopen("/dev/null", "w")) stderr = null;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Boards boards;
    if (size == 0) return 0;
    kovalt::Board& board = *boards.board[data[0] % std::size(fens)];
    // An exact-size heap copy, so that any read beyond the text is caught.
    auto text = std::make_unique<char[]>(size - 1);
    std::copy(data + 1, data + size, text.get());
    const std::string before = board.toFen();
    const kovalt::Move m = kovalt::fromSan(std::string_view(text.get(), size - 1), board);
    if (m != 0 && !board.isLegal(m)) std::abort();
    if (board.toFen() != before || board.ply != 0) std::abort();
    if (m != 0 && kovalt::fromSan(kovalt::toSan(m, board), board) != m) std::abort();
    const kovalt::SanRead read = kovalt::parseSan(std::string_view(text.get(), size - 1), board);
    using Fault = kovalt::SanRead::Fault;
    if (read.move != m || (read.fault == Fault::none) != (m != 0)) std::abort();
    if (read.fault == Fault::ambiguous &&
        (read.fits[0] == read.fits[1] || !board.isLegal(read.fits[0]) || !board.isLegal(read.fits[1])))
        std::abort();
    if (read.fault == Fault::trailing && (!board.isLegal(read.fits[0]) || read.end >= size - 1)) std::abort();
    return 0;
}
