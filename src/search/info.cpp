// A task's results per principal variation and their UCI "info" text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "search/search.hpp"
#include "util/message.hpp"
#include "util/score.hpp"

namespace kovalt {

namespace {
constexpr double reportFillAfter = 1.0;  // seconds before "hashfull" is worth reading
}  // namespace

std::string scoreToUCI(int s, Bound bound) {
    std::string text = isMateScore(s) ? joinParts("mate ", mateMovesOf(s))
                       : s < 0        ? joinParts("cp ", s / 2)  // a losing score is shown halved
                                      : joinParts("cp ", s);
    // A bound is never shown as a score: a window's edge is no evaluation.
    if (bound == Bound::lower) text.append(" ").append(lowerBoundWord);
    if (bound == Bound::upper) text.append(" ").append(upperBoundWord);
    return text;
}

void Info::swapLines(int i, int j) {
    std::swap(score[i], score[j]);
    std::swap(bound[i], bound[j]);
    std::swap(depth[i], depth[j]);
    std::swap(seldepth[i], seldepth[j]);
    std::swap(pv[i], pv[j]);
}

void Info::takeLines(const Info& from) {
    multiPV = from.multiPV;
    const int lines = linesInUse();
    std::copy(from.score, from.score + lines, score);
    std::copy(from.bound, from.bound + lines, bound);
    std::copy(from.depth, from.depth + lines, depth);
    std::copy(from.seldepth, from.seldepth + lines, seldepth);
    std::copy(from.pv, from.pv + lines, pv);
}

bool Info::leadsOneOf(const Line& l, int kept) const {
    for (int i = 0; i < kept; ++i)
        if (pv[i].n > 0 && pv[i].move[0] == l.move[0]) return true;
    return false;
}

void Info::restoreLines(const Info& earlier, int kept) {
    const int lines = linesInUse();
    int next = kept;
    for (int j = 0; j < earlier.linesInUse() && next < lines; ++j) {
        if (earlier.pv[j].n > 0 && leadsOneOf(earlier.pv[j], kept)) continue;
        score[next] = earlier.score[j];
        bound[next] = earlier.bound[j];  // a restored line keeps its mark
        depth[next] = earlier.depth[j];
        seldepth[next] = earlier.seldepth[j];
        pv[next] = earlier.pv[j];
        ++next;
    }
    for (; next < lines; ++next) {
        score[next] = depth[next] = seldepth[next] = 0;
        bound[next] = Bound::none;
        pv[next].n = 0;
    }
}

void Info::store(int i, int value, Bound valueBound, int lineDepth, int lineSeldepth, const Line& line) {
    const int lines = multiPV < maxLines ? multiPV : maxLines;
    if (i < 0 || i >= maxLines) return;
    // A move that becomes the best move of line i leaves the later line it led.
    if (line.n > 0)
        for (int j = i + 1; j < lines; ++j) {
            if (pv[j].n == 0 || pv[j].move[0] != line.move[0]) continue;
            for (int k = j; k > i; --k) {
                score[k] = score[k - 1];
                bound[k] = bound[k - 1];
                depth[k] = depth[k - 1];
                seldepth[k] = seldepth[k - 1];
                pv[k] = pv[k - 1];
            }
            break;
        }
    score[i] = value;
    bound[i] = valueBound;
    depth[i] = lineDepth;
    seldepth[i] = lineSeldepth;
    pv[i] = line;
}

std::string Info::toUCI(const TranspositionTable& table, uint64_t nodeCount) const {
    return toUCI(table, nodeCount, multiPV);
}

// The pieces every report has: time in milliseconds, nodes, and the speed once a
// time has been measured.
std::string Info::clockToUCI(uint64_t nodeCount) const {
    const double s = seconds();
    std::string text = joinParts(" time ", static_cast<uint64_t>(s * 1000), " nodes ", nodeCount);
    if (s > 0) text += joinParts(" nps ", static_cast<uint64_t>(double(nodeCount) / s));
    return text;
}

void Info::lineToUCI(std::string& text, const Info& from, int i, int number, const TranspositionTable& table,
                     uint64_t nodeCount) const {
    if (number > 0) text += '\n';
    text += joinParts("info depth ", from.depth[i], " seldepth ", from.seldepth[i]);
    if (linesInUse() > 1) text += joinParts(" multipv ", number + 1);
    text += joinParts(" score ", scoreToUCI(from.score[i], from.bound[i]), clockToUCI(nodeCount));
    if (seconds() > reportFillAfter) text += joinParts(" hashfull ", table.hashfull());
    text += joinParts(" pv ", from.pv[i].toString());
}

std::string Info::toUCI(const TranspositionTable& table, uint64_t nodeCount, int count) const {
    std::string text;
    const int used = linesInUse();
    const int lines = count < used ? count : used;
    for (int i = 0; i < lines; ++i) lineToUCI(text, *this, i, i, table, nodeCount);
    return text;
}

std::string Info::toUCI(const TranspositionTable& table, uint64_t nodeCount, int kept, const Info& earlier) const {
    std::string text;
    const int used = linesInUse();
    const int own = std::min(kept, used);
    for (int i = 0; i < own; ++i) lineToUCI(text, *this, i, i, table, nodeCount);
    int number = own;
    for (int j = 0; j < earlier.linesInUse() && number < used; ++j) {
        if (earlier.pv[j].n == 0) break;  // no line after a line without a move
        if (leadsOneOf(earlier.pv[j], own)) continue;
        lineToUCI(text, earlier, j, number++, table, nodeCount);
    }
    return text;
}

int Info::searchedLines() const {
    const int used = linesInUse();
    int n = 0;
    while (n < used && pv[n].n > 0) ++n;
    return n;
}

std::string Info::unsearchedToUCI(uint64_t nodeCount) const {
    return joinParts("info", clockToUCI(nodeCount), " string no root move searched to its end");
}

void Search::toUCI(int lineSearched) {
    // Only lines with a searched move are shown: a first iteration stopped early must
    // not print a score that nothing was searched for.
    const Info& info = mainTask->info;
    const int shown = info.searchedLines();
    const uint64_t n = nodes();
    try {
        const std::string text = shown == 0             ? info.unsearchedToUCI(n)
                                 : lineSearched < shown ? info.toUCI(*tt, n, lineSearched + 1, mainTask->lastDepth)
                                                       : info.toUCI(*tt, n, shown);
        if (option.sendInfo) {
            if (message) {
                message->send(text);
            } else {
                std::fwrite(text.data(), 1, text.size(), stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
            }
        } else if (message) {
            message->log<'>'>(text);
        }
        reportOwed = false;
    } catch (const std::bad_alloc&) {
        // No memory for the text now (the threads' stacks may hold it all): the search
        // goes on, and the report is made once its threads have given their memory back.
        reportOwed = true;
    }
}

}  // namespace kovalt
