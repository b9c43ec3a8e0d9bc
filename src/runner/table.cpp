#include "runner/table.hpp"

#include <cctype>
#include <cmath>
#include <vector>

#include "board/board.hpp"
#include "util/score.hpp"

namespace kovalt {

namespace {

constexpr size_t pieceWidth = 72;
constexpr int pvColumn = 48;

}  // namespace

double unsignedNan(double x) { return std::isnan(x) ? std::fabs(x) : x; }

std::string general(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", unsignedNan(x));
    return text;
}

void Engine::prettyNumber(double x, std::FILE* file) {
    x = unsignedNan(x);
    if (x > 1e12) std::fprintf(file, "%7.3f%c  ", x / 1e12, 'T');
    else if (x > 1e9) std::fprintf(file, "%7.3f%c  ", x / 1e9, 'G');
    else if (x > 1e6) std::fprintf(file, "%7.3f%c  ", x / 1e6, 'M');
    else if (x > 1000) std::fprintf(file, "%7.3f%c  ", x / 1000, 'K');
    else std::fprintf(file, "%7.0f   ", x);
}

std::string moveText(Move move, Board& board) {
    if (move == 0 || board.isLegal(move)) return toSan(move, board);
    return toPan(move);
}

std::string pvText(const Line& pv, Board& board) {
    int number = (static_cast<int>(board.ply) + static_cast<int>(board.plyOffset)) / 2 + 1;
    std::string text;
    char buffer[32];
    if (static_cast<int>(board.player) == 1) {
        std::snprintf(buffer, sizeof buffer, "%d... ", number);
        text += buffer;
    }
    const int n = std::min(pv.n, 128);
    int made = 0;
    for (; made < n; ++made) {
        const Move m = pv.move[made];
        if (!board.isLegal(m)) break;
        if (static_cast<int>(board.player) == 0) {
            std::snprintf(buffer, sizeof buffer, "%d.", number);
            text += buffer;
        }
        text += toSan(m, board);
        text += ' ';
        board.update(m);
        number = (static_cast<int>(board.ply) + static_cast<int>(board.plyOffset)) / 2 + 1;
    }
    for (int i = made; i < n; ++i) {
        text += toPan(pv.move[i]);
        text += ' ';
    }
    while (made > 0) board.restore(pv.move[--made]);
    return text;
}

void writeWrapped(std::FILE* out, const std::string& text) {
    if (text.empty()) {
        std::fputc('\n', out);
        return;
    }
    const size_t none = std::string::npos;
    size_t s = 0, b = none;
    for (size_t p = 0; p < text.size(); ++p) {
        if (!std::isspace(static_cast<unsigned char>(text[p]))) continue;
        // A piece ends at the last blank that keeps it short; a single word longer
        // than a piece gets a line of its own.
        while (p >= s + pieceWidth) {
            const size_t end = (b != none && b >= s) ? b : p;
            std::fwrite(text.data() + s, 1, end - s, out);
            std::fputc('\n', out);
            s = end + 1;
            b = none;
            if (s < text.size()) std::fprintf(out, "%*s", pvColumn, "");
        }
        if (p >= s) b = p;
    }
    if (s < text.size()) {
        std::fwrite(text.data() + s, 1, text.size() - s, out);
        std::fputc('\n', out);
    }
}

void writeClock(std::FILE* out, double t) {
    const double days = std::floor(t / 86400);
    if (days >= 1) std::fprintf(out, "%.0fd ", days);
    double rest = t - days * 86400;
    const double hours = std::floor(rest / 3600);
    if (days + hours >= 1) std::fprintf(out, "%02d:", static_cast<int>(hours));
    rest -= hours * 3600;
    const double minutes = std::floor(rest / 60);
    const double seconds = rest - minutes * 60;
    std::fprintf(out, "%02d:%06.3f  ", static_cast<int>(minutes), seconds);
}

void writeTableHeader(std::FILE* out) {
    std::fputs("depth mpv score     nodes       time     speed  pv\n", out);
    std::fputs("------------------------------------------------------\n", out);
}

void writeTableRow(std::FILE* out, const Engine::Info& r, Board& board) {
    std::fprintf(out, "%3d %3d ", r.depth, r.multiPv + 1);
    const int32_t s = r.score;
    if (s >= mateBound) std::fprintf(out, "  +M%d    ", mateMovesOf(s));
    else if (s <= -mateBound) std::fprintf(out, "  -M%d    ", mateMovesOf(s));
    else std::fprintf(out, "%+7.2f  ", s * 0.01);
    Engine::prettyNumber(static_cast<double>(r.nodes), out);
    writeClock(out, r.time);
    Engine::prettyNumber(static_cast<double>(r.nodes) / r.time, out);
    writeWrapped(out, pvText(r.pv, board));
}

void writeBestMoveLine(std::FILE* out, Move move, Board& board) {
    std::fprintf(out, "bestmove %s\n", moveText(move, board).c_str());
}

}  // namespace kovalt
