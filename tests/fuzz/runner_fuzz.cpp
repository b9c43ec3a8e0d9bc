// The runner's readers take any engine output and any test line: an "info" line
// (first line of the input) always reads, a field that does not read passed over with a
// note; an EPD line (the rest) always reads, its faults reported; the pv walk, the
// table and the judging never fault, never throw and leave the board where it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "client/engine.hpp"
#include "runner/judge.hpp"
#include "runner/table.hpp"

namespace {

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string_view infoLine = text.substr(0, cut);
    const std::string line(cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1));

    kovalt::Engine::Info info;
    (void)info.read(words(infoLine));  // a throw would end the run
    if (info.pv.n < 0 || info.pv.n > 128 || info.multiPv < 0 || info.multiPv > 255 || info.depth < 0 ||
        info.depth > 8192)
        std::abort();

    auto board = std::make_unique<kovalt::Board>();
    board->set(line);
    const std::string fen = board->toFen();
    kovalt::writeTableRow(sink, info, *board);
    if (board->toFen() != fen || board->ply != 0) std::abort();

    kovalt::Judge judge;
    judge.mea = kovalt::computeMeaConstants(1.0);
    judge.report.file = sink;
    const kovalt::Move mv = info.pv.n > 0 ? info.pv.move[0] : 0;
    // The engine's word: the line's first word, whatever it holds.
    const std::string_view word = infoLine.substr(0, infoLine.find(' '));
    judge.judge(mv, word, line, *board, info, false, true, true, sink);  // a throw would end the run
    if (board->toFen() != fen) std::abort();
    kovalt::writeBestMoveLine(sink, mv, word, *board);
    judge.writeSummary(true, sink);
    return 0;
}
