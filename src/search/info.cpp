// A task's results per principal variation and their UCI "info" text.
#include <cmath>
#include <cstdio>
#include <utility>

#include "search/search.hpp"
#include "util/message.hpp"

namespace kovalt {

namespace {
constexpr int mate = 30000;
constexpr int mateThreshold = 29001;
constexpr double reportFillAfter = 1.0;  // seconds before "hashfull" is worth reading
}  // namespace

std::string scoreToUCI(int s) {
    if (s >= mateThreshold) return joinParts("mate ", (mate + 1 - s) / 2);
    if (s <= -mateThreshold) return joinParts("mate ", -((s + mate) / 2));
    // A losing score is shown halved.
    if (s < 0) return joinParts("cp ", s / 2);
    return joinParts("cp ", s);
}

void Info::swapLines(int i, int j) {
    std::swap(score[i], score[j]);
    std::swap(depth[i], depth[j]);
    std::swap(seldepth[i], seldepth[j]);
    std::swap(pv[i], pv[j]);
}

void Info::store(int i, int value, int lineDepth, int lineSeldepth, const Line& line) {
    const int lines = multiPV < maxLines ? multiPV : maxLines;
    if (i < 0 || i >= maxLines) return;
    // A move that becomes the best move of line i leaves the later line it led.
    if (line.n > 0)
        for (int j = i + 1; j < lines; ++j) {
            if (pv[j].n == 0 || pv[j].move[0] != line.move[0]) continue;
            for (int k = j; k > i; --k) {
                score[k] = score[k - 1];
                depth[k] = depth[k - 1];
                seldepth[k] = seldepth[k - 1];
                pv[k] = pv[k - 1];
            }
            break;
        }
    score[i] = value;
    depth[i] = lineDepth;
    seldepth[i] = lineSeldepth;
    pv[i] = line;
}

std::string Info::toUCI(const TranspositionTable& table, uint64_t nodeCount) const {
    std::string text;
    const int lines = multiPV < maxLines ? multiPV : maxLines;
    // The clock of a task that has not finished a root move yet may still read NaN.
    const double seconds = std::isnan(time) || time < 0 ? 0.0 : time;
    const auto milliseconds = static_cast<uint64_t>(seconds * 1000);
    for (int i = 0; i < lines; ++i) {
        if (i > 0) text += '\n';
        text += joinParts("info depth ", depth[i], " seldepth ", seldepth[i]);
        if (lines > 1) text += joinParts(" multipv ", i + 1);
        text += joinParts(" score ", scoreToUCI(score[i]), " time ", milliseconds, " nodes ", nodeCount);
        if (seconds > 0) text += joinParts(" nps ", static_cast<uint64_t>(double(nodeCount) / seconds));
        if (seconds > reportFillAfter) text += joinParts(" hashfull ", table.hashfull());
        text += joinParts(" pv ", pv[i].toString());
    }
    return text;
}

void Search::toUCI() {
    const std::string text = mainTask->info.toUCI(*tt, nodes());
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
}

}  // namespace kovalt
