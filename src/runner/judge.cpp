#include "runner/judge.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "board/board.hpp"
#include "runner/table.hpp"
#include "runner/text.hpp"
#include "util/convert.hpp"

namespace kovalt {

namespace {

std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = s.find(separator);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// An item that already holds a move, "=" and its points.
bool isComplete(std::string_view item) {
    const size_t equal = item.rfind('=');
    if (equal == std::string_view::npos || strip(item.substr(0, equal)).empty()) return false;
    std::string_view points = strip(item.substr(equal + 1));
    if (!points.empty() && (points[0] == '-' || points[0] == '+')) points.remove_prefix(1);
    return !points.empty() && points.find_first_not_of("0123456789") == std::string_view::npos;
}

// Suites written by hand sometimes leave out the comma between two items
// ("Bb5=10 Bc4=8"): a word that follows a complete item starts the next one.
std::vector<std::string_view> splitRunTogether(std::string_view item) {
    std::vector<std::string_view> pieces;
    size_t begin = 0, i = 0;
    while (i < item.size()) {
        while (i < item.size() && isBlank(item[i])) ++i;
        const size_t word = i;
        while (i < item.size() && !isBlank(item[i])) ++i;
        if (word < item.size() && word > begin && item[word] != '=' && isComplete(item.substr(begin, word - begin))) {
            pieces.push_back(item.substr(begin, word - begin));
            begin = word;
        }
    }
    pieces.push_back(item.substr(begin));
    return pieces;
}

std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Writes the bracketed word list and tells whether the engine's move is one of them.
// Every word is read, so that each one the board cannot take is reported.
bool matches(Move mv, const std::vector<std::string_view>& list, const Board& board) {
    bool found = false;
    for (auto word : list) {
        const Move m = fromSan(word, board);
        if (m != 0 && m == mv) found = true;
    }
    return found;
}

// The 32-bit number a test line's operation gives, or nothing when it does not read:
// then the fault, told after the text, is reported and the run goes on.
std::optional<int32_t> readNumber(std::string_view text, const FaultReport& report, std::string_view fault) {
    try {
        return toInt(text);
    } catch (const ConversionError&) {
        report("'" + std::string(text) + "' " + std::string(fault));
        return std::nullopt;
    }
}

std::string bracketed(const std::vector<std::string_view>& list) {
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text += ", ";
        text += '"';
        text += list[i];
        text += '"';
    }
    return text + "]";
}

// A mean or a rate of the totals, where nothing over nothing is 0: a run that judged no
// position reads 0 nodes a second and depth 0, not nan.
double ratio(double sum, double over) { return sum == 0 ? 0 : sum / over; }

}  // namespace

void FaultReport::operator()(std::string_view what) const {
    std::string line = prefix;
    line += what;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
}

std::string tallyText(const Tally& t, std::string_view name) {
    const uint64_t problems = t.found + t.missed;
    if (problems == 0) return "";
    return format(" %llu %.*s found / %llu problems (%.2f%%);", static_cast<unsigned long long>(t.found),
                  static_cast<int>(name.size()), name.data(), static_cast<unsigned long long>(problems),
                  100.0 * static_cast<double>(t.found) / static_cast<double>(problems));
}

std::string meaText(double achieved, double maximum) {
    if (maximum == 0) return "";
    return format("%.0f/%.0f (%.2f%%)", unsignedNan(achieved), unsignedNan(maximum),
                  unsignedNan(100 * achieved / maximum));
}

std::string_view operationValue(std::string_view line, std::string_view keyword) {
    if (line.size() < keyword.size() + 1) return {};
    const size_t last = line.size() - keyword.size() - 1;
    size_t at = line.find(keyword);
    if (at == std::string_view::npos || at > last) return {};
    std::string_view value = line.substr(at + keyword.size());
    return value.substr(0, value.find(';'));
}

double MeaConstants::factor(double t) const { return a + b * std::log(std::max(lo, std::min(hi, t))); }

MeaConstants computeMeaConstants(double T) {
    MeaConstants c;
    c.lo = 0.01 * T;
    c.hi = 0.8 * T;
    c.b = 2 / (std::log(c.lo) - std::log(c.hi));
    c.a = 3 - c.b * std::log(c.lo);
    return c;
}

std::vector<MeaItem> meaItems(std::string_view value) {
    std::string_view points;
    if (const size_t open = value.find('"'); open != std::string_view::npos) {
        points = value.substr(open + 1);
        points = points.substr(0, points.find('"'));
    }
    std::vector<MeaItem> items;
    if (points.empty()) return items;
    std::vector<std::string_view> list;
    for (auto item : split(points, ',')) {
        const auto pieces = splitRunTogether(item);
        list.insert(list.end(), pieces.begin(), pieces.end());
    }
    for (auto item : list) {
        const auto parts = split(item, '=');
        if (parts.size() < 2) continue;  // no points given: the item counts for nothing
        MeaItem m;
        if (parts.size() == 3) {
            m.move = std::string(parts[0]) + "=" + std::string(parts[1]);
            m.points = std::string(parts[2]);
        } else {
            m.move = std::string(parts[0]);
            m.points = std::string(parts[1]);
        }
        items.push_back(std::move(m));
    }
    return items;
}

void Judge::judge(Move mv, std::string_view line, Board& board, const Engine::Info& record, bool quiet, bool MEA,
                  bool bonus, std::FILE* out) {
    ++positions;
    lockTime += record.lockTime;
    time += record.time;
    nodes += static_cast<double>(record.nodes);
    depth += record.depth;

    if (!quiet) std::fprintf(out, "found %s", moveText(mv, board).c_str());

    const auto bm = words(operationValue(line, " bm "));
    if (!bm.empty()) {
        if (!quiet) std::fprintf(out, "; expected = %s", bracketed(bm).c_str());
        ++(matches(mv, bm, board) ? best.found : best.missed);
    } else {
        ++best.absent;
    }

    const auto am = words(operationValue(line, " am "));
    if (!am.empty()) {
        if (!quiet) std::fprintf(out, "; unexpected = %s", bracketed(am).c_str());
        ++(matches(mv, am, board) ? avoid.found : avoid.missed);
    } else {
        ++avoid.absent;
    }

    const std::string_view dm = operationValue(line, " dm ");
    std::optional<int32_t> mateIn =
        dm.empty() ? std::nullopt
                   : readNumber(strip(dm), report, "in dm is not a number of moves: no mate verdict for this position");
    // "dm" asks the side to move to mate; a count below 1 asks for nothing to find.
    if (mateIn && *mateIn < 1) {
        std::string fault = "'";
        fault += strip(dm);
        fault += "' in dm is not a positive number of moves: no mate verdict for this position";
        report(fault);
        mateIn.reset();
    }
    if (!mateIn) {
        ++mate.absent;
    } else {
        const int64_t n = *mateIn;
        // Only a mate the engine announced for itself counts, as short as asked or
        // shorter; a centipawn score is never a mate, however large.
        const std::optional<int32_t> d = Engine::mateDistance(record.score);
        const bool mates = d && *d >= 1;
        if (!quiet) std::fprintf(out, "; mate in %lld, ", static_cast<long long>(n));
        if (mates && *d <= n) {
            if (!quiet) std::fprintf(out, "%sfound in %d", *d < n ? "better " : "", *d);
            ++mate.found;
        } else {
            if (!quiet) {
                std::fputs("not found", out);
                if (mates && *d - n <= 9) std::fprintf(out, " in %d", *d);
            }
            ++mate.missed;
        }
    }

    if (!quiet) {
        std::fprintf(out, ": %s%s%s\n", tallyText(best, "best moves").c_str(), tallyText(avoid, "bad Moves").c_str(),
                     tallyText(mate, "mates").c_str());
    }

    if (MEA) {
        const double F = bonus ? 3 : 1;
        const double factor = bonus ? mea.factor(record.lockTime) : 1;
        double top = 0, got = 0;
        bool any = false;
        for (const auto& item : meaItems(operationValue(line, "c0"))) {
            const std::optional<int32_t> itemPoints = readNumber(
                strip(item.points), report,
                "in c0 is not a number of points: the item '" + item.move + "=" + item.points + "' is passed over");
            if (!itemPoints) continue;
            const Move m = fromSan(strip(item.move), board);
            const double points = *itemPoints;
            top = any ? std::max(top, F * points) : F * points;
            any = true;
            if (m != 0 && m == mv) got = factor * points;
        }
        const double itemMaximum = std::max(top, 0.0);
        achieved += got;
        maximum += itemMaximum;
        if (!quiet)
            std::fprintf(out, "MEA: %s, %s\n", meaText(got, itemMaximum).c_str(), meaText(achieved, maximum).c_str());
    }
}

void Judge::writeSummary(bool MEA, std::FILE* out) const {
    std::fputs("------------------------------------------------------------------\n", out);
    const double n = static_cast<double>(positions);
    std::fprintf(out, "epd: %s%s%s %.0f nodes in %.3fs (%.0f nps), depth = %.2f, locktime = %.3fs",
                 tallyText(best, "best moves").c_str(), tallyText(avoid, "bad Moves").c_str(),
                 tallyText(mate, "mates").c_str(), nodes, time, ratio(nodes, time), ratio(depth, n), ratio(lockTime, n));
    if (MEA) std::fprintf(out, ", MEA:%s", meaText(achieved, maximum).c_str());
    std::fputc('\n', out);
}

void Judge::writeTotal(std::FILE* out) const {
    const double n = static_cast<double>(positions);
    std::fprintf(out, "total: %.0f nodes in %.3fs : %.0f nps, depth = %.2f, avg time = %.3fs\n", nodes, time,
                 ratio(nodes, time), ratio(depth, n), ratio(lockTime, n));
}

}  // namespace kovalt
