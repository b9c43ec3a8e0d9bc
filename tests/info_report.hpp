#pragma once
// An engine's search report read back from its output: the lines of the last full
// report before its answer, and what every such report must hold. Used by the engine
// tests and the command-stream fuzzer.
#include <set>
#include <string>
#include <vector>

#include "client/engine.hpp"
#include "search/table.hpp"
#include "util/score.hpp"
#include "util/words.hpp"

namespace kovalt::testing {

// The scored lines of the last report among the output lines. A report begins with its
// first line (multipv 1, or no multipv at all) and runs over the lines after it.
inline std::vector<Engine::Info> lastReport(const std::vector<std::string>& lines) {
    std::vector<Engine::Info> report;
    for (const std::string& line : lines) {
        if (line.rfind("info depth ", 0) != 0) continue;
        Engine::Info info;
        info.read(words(line));
        if (info.multiPv == 0) report.clear();
        report.push_back(info);
    }
    return report;
}

// What an info line says its score is: Bound::exact for a plain score, Bound::lower or
// Bound::upper for one marked as a bound (the mark directly after the score's number),
// Bound::none for a line without a score or with a mark anywhere else.
inline Bound scoreBound(const std::string& line) {
    const std::vector<std::string_view> w = words(line);
    size_t score = 0;
    while (score < w.size() && w[score] != "score") ++score;
    if (score + 2 >= w.size() || (w[score + 1] != "cp" && w[score + 1] != "mate")) return Bound::none;
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] != lowerBoundWord && w[i] != upperBoundWord) continue;
        if (i != score + 3) return Bound::none;
        return w[i] == lowerBoundWord ? Bound::lower : Bound::upper;
    }
    return Bound::exact;
}

// What is wrong with a report, or the empty text. Its lines are numbered 1, 2, ... in
// order, each has a move and no two begin with the same one. A line searched deeper
// stands above one searched less deep (a search stopped within a depth shows the lines
// it had not finished as their last depth left them), and lines of one depth are
// ranked best first.
inline std::string reportFault(const std::vector<Engine::Info>& report) {
    std::set<Move> first;
    for (size_t i = 0; i < report.size(); ++i) {
        const Engine::Info& line = report[i];
        const std::string at = "line " + std::to_string(i + 1) + ": ";
        if (line.multiPv != static_cast<int32_t>(i)) return at + "numbered " + std::to_string(line.multiPv + 1);
        if (line.pv.n == 0) return at + "no move";
        if (!first.insert(line.pv.move[0]).second) return at + "the first move of another line";
        if (i == 0) continue;
        const Engine::Info& above = report[i - 1];
        if (line.depth > above.depth) return at + "deeper than the line above";
        if (line.depth == above.depth && line.score > above.score) return at + "scores above the line above";
    }
    return {};
}

}  // namespace kovalt::testing
