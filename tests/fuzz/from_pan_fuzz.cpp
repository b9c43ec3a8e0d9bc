// The coordinate-move reader over arbitrary text: it must not read past the text, and a
// word it returns must be written back and read again to the same word.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "board/board.hpp"
#include "board/move.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto board = [] {
        auto b = std::make_unique<kovalt::Board>();
        b->set("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        return b;
    }();
    auto text = std::make_unique<char[]>(size);
    std::copy(data, data + size, text.get());
    const kovalt::Move m = kovalt::fromPan(std::string_view(text.get(), size));
    if (m & 0x8000) std::abort();
    if (m != 0 && kovalt::fromPan(kovalt::toPan(m)) != m) std::abort();
    if (m != 0 && board->isLegal(m)) {
        const kovalt::Move again = kovalt::fromSan(kovalt::toSan(m, *board), *board);
        if (again != m) std::abort();
    }
    return 0;
}
