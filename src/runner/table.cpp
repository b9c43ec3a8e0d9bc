#include "runner/table.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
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

std::string answerText(Move move, std::string_view word, Board& board) {
    if (move != 0 && board.isLegal(move)) return toSan(move, board);
    if (word.empty()) return "none";
    // No move is this long: a longer word is cut, so that an engine's garbage stays a
    // word of the result line.
    constexpr size_t longestShown = 24;
    std::string text;
    for (const char c : word.substr(0, longestShown))
        text += static_cast<unsigned char>(c) < ' ' || c == '\x7f' ? '?' : c;
    if (word.size() > longestShown) text += "...";
    return text;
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

namespace {

// The score column: a bound is marked in front of the score, "≥" for a lower bound
// (the score is at least this) and "≤" for an upper one; the mark takes the column of
// a blank where there is one.
void writeScore(std::FILE* out, int32_t s, Engine::Info::Bound bound) {
    const char* mark = bound == Engine::Info::Bound::lower ? "≥" : bound == Engine::Info::Bound::upper ? "≤" : "";
    char score[32];
    if (s >= mateBound) std::snprintf(score, sizeof score, "+M%d", mateMovesOf(s));
    else if (s <= -mateBound) std::snprintf(score, sizeof score, "-M%d", mateMovesOf(s));
    else std::snprintf(score, sizeof score, "%+.2f", s * 0.01);
    const bool mate = isMateScore(s);
    // Mates stand two columns in and leave four blanks; the others fill seven columns
    // from the right and leave two.
    const int width = static_cast<int>(std::strlen(score)) + (*mark ? 1 : 0);
    const int before = std::max(0, (mate ? 2 + static_cast<int>(std::strlen(score)) : 7) - width);
    std::fprintf(out, "%*s%s%s%s", before, "", mark, score, mate ? "    " : "  ");
}

}  // namespace

void writeTableRow(std::FILE* out, const Engine::Info& r, Board& board) {
    std::fprintf(out, "%3d %3d ", r.depth, r.multiPv + 1);
    writeScore(out, r.score, r.bound);
    Engine::prettyNumber(static_cast<double>(r.nodes), out);
    writeClock(out, r.time);
    Engine::prettyNumber(static_cast<double>(r.nodes) / r.time, out);
    writeWrapped(out, pvText(r.pv, board));
}

void writeBestMoveLine(std::FILE* out, Move move, std::string_view word, Board& board) {
    std::fprintf(out, "bestmove %s\n", answerText(move, word, board).c_str());
}

}  // namespace kovalt
