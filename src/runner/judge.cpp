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

// The moves of a "bm" or "am" list: words parted by blanks, or by commas, as some
// suites write the list ("bm Qd1, Qe2"); a comma is no text after a move.
std::vector<std::string_view> moveWords(std::string_view value) {
    std::vector<std::string_view> list;
    for (const std::string_view word : words(value))
        for (const std::string_view piece : split(word, ','))
            if (!piece.empty()) list.push_back(piece);
    return list;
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

// What a move word of the operation reads as: a legal move, or why it names none. A
// word that names none is reported, and so is coordinate text in place of SAN. A word
// that fits two moves, or holds more than a move, names none: the suite's author meant
// something the word does not say, and no guess of it may judge the engine.
SanRead readMove(std::string_view word, std::string_view opcode, Board& board, const FaultReport& report) {
    const SanRead read = parseSan(word, board);
    std::string where = "'";
    where.append(word).append("' in ").append(opcode);
    switch (read.fault) {
    case SanRead::Fault::none:
        if (read.coordinates) report(where + " is coordinate text, not SAN: it is read as " + toSan(read.move, board));
        break;
    case SanRead::Fault::noMove:
        report(where + " is no legal move of this position");
        break;
    case SanRead::Fault::notAMove:
        report(where + " does not read as a move");
        break;
    case SanRead::Fault::ambiguous:
        report(where + " fits more than one legal move (" + toSan(read.fits[0], board) + ", " +
               toSan(read.fits[1], board) + "): it is not read");
        break;
    case SanRead::Fault::trailing: {
        std::string after(word.substr(read.end));
        report(where + " has '" + after + "' after the move " + toSan(read.fits[0], board) +
               ", which is no check sign and no annotation: it is not read");
        break;
    }
    }
    return read;
}

// Whether the engine's move is one of a "bm" or "am" list, or nothing when no word of
// the list names a legal move: such a list asks nothing, and the position is no problem
// of its kind. Every word is read, so that each one the board cannot take is reported
// once. That no move of the list is legal is said only when every word read as a move
// that is not legal here: a word that fits two legal moves, has text after its move or
// does not read as a move is no illegal move, and its own report says what it is.
std::optional<bool> matches(Move mv, const std::vector<std::string_view>& list, std::string_view opcode,
                            Board& board, const FaultReport& report) {
    bool any = false, found = false, allIllegal = true;
    for (auto word : list) {
        const SanRead read = readMove(word, opcode, board, report);
        any = any || read.move != 0;
        found = found || (read.move != 0 && read.move == mv);
        allIllegal = allIllegal && read.fault == SanRead::Fault::noMove;
    }
    if (!any) {
        const std::string op(opcode);
        report((allIllegal ? "no move of " + op + " is legal in this position" : "no move of " + op + " is read") +
               ": it is not counted as a " + op + " problem");
        return std::nullopt;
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
    if (maximum == 0) return "none";
    return format("%.0f/%.0f (%.2f%%)", unsignedNan(achieved), unsignedNan(maximum),
                  unsignedNan(100 * achieved / maximum));
}

std::string_view operationValue(std::string_view line, std::string_view opcode) {
    // The quoted text that a '"' at `at` opens ends at the next '"'; npos when there is
    // none, and then the '"' quotes nothing.
    const auto closing = [&](size_t at) { return line.find('"', at + 1); };
    const auto endsWord = [&](size_t at) {
        return at >= line.size() || isBlank(line[at]) || line[at] == ';' || line[at] == '"';
    };
    bool wordStart = true;
    for (size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"' && closing(at) != std::string_view::npos) at = closing(at);
        if (endsWord(at)) {
            wordStart = true;
        } else if (wordStart && line.substr(at).starts_with(opcode) && endsWord(at + opcode.size())) {
            size_t end = at + opcode.size();
            while (end < line.size() && line[end] != ';') {
                if (line[end] == '"' && closing(end) != std::string_view::npos) end = closing(end);
                ++end;
            }
            return line.substr(at + opcode.size(), end - at - opcode.size());
        } else {
            wordStart = false;
        }
    }
    return {};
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
        if (strip(item).empty()) continue;  // a comma too many
        const auto parts = split(item, '=');
        if (parts.size() < 2) {
            items.push_back({std::string(item), "", false});
            continue;
        }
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

void Judge::judge(Move mv, std::string_view word, std::string_view line, Board& board, const Engine::Info& record,
                  bool quiet, bool MEA, bool bonus, std::FILE* out) {
    ++positions;
    lockTime += record.lockTime;
    time += record.time;
    nodes += static_cast<double>(record.nodes);
    depth += record.depth;

    if (!quiet) std::fprintf(out, "found %s", answerText(mv, word, board).c_str());

    const auto judgeList = [&](std::string_view opcode, const char* label, Tally& tally) {
        const auto list = moveWords(operationValue(line, opcode));
        const std::optional<bool> found = list.empty() ? std::nullopt : matches(mv, list, opcode, board, report);
        if (!found) {
            ++tally.absent;
            return;
        }
        if (!quiet) std::fprintf(out, "; %s = %s", label, bracketed(list).c_str());
        ++(*found ? tally.found : tally.missed);
    };
    judgeList("bm", "expected", best);
    judgeList("am", "unexpected", avoid);

    const std::string_view dm = operationValue(line, "dm");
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
        // shorter; a centipawn score is never a mate, however large, and a mate that is
        // only an upper bound is none.
        const std::optional<int32_t> d = record.provenMate();
        if (!quiet) std::fprintf(out, "; mate in %lld, ", static_cast<long long>(n));
        if (d && *d <= n) {
            if (!quiet) std::fprintf(out, "%sfound in %d", *d < n ? "better " : "", *d);
            ++mate.found;
        } else {
            if (!quiet) {
                std::fputs("not found", out);
                if (d && *d - n <= 9) std::fprintf(out, " in %d", *d);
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
        const std::string_view c0 = operationValue(line, "c0");
        // The points are read between double quotes only; a list written without them
        // plainly means points, and its silence would look like a position worth none.
        if (!strip(c0).empty() && c0.find('"') == std::string_view::npos) {
            std::string fault = "'";
            fault.append(strip(c0)).append("' in c0 is not between double quotes: it gives no points");
            report(fault);
        }
        for (const auto& item : meaItems(c0)) {
            if (!item.hasPoints) {
                std::string fault = "'";
                fault.append(strip(item.move)).append("' in c0 has no \"=\" and no points: it is passed over");
                report(fault);
                continue;
            }
            const std::optional<int32_t> itemPoints = readNumber(
                strip(item.points), report,
                "in c0 is not a number of points: the item '" + item.move + "=" + item.points + "' is passed over");
            if (!itemPoints) continue;
            const Move m = readMove(strip(item.move), "c0", board, report).move;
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
