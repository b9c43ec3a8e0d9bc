/*
 * Turns the command-line words into MatchOptions. parseArguments walks the words once: each option
 * either consumes the next word through a value helper or sets a flag. It then checks the whole
 * set for consistency and builds each engine's setoption list. Small helpers split comma or plus
 * lists, parse NAME=VALUE pairs and ponder modes. Bad input throws std::invalid_argument with a
 * message, and asking for help returns false so the caller can print usage.
 */
#include "match/options.hpp"

#include <stdexcept>
#include <thread>

#include "runner/text.hpp"
#include "util/convert.hpp"

namespace kovalt::match {

namespace {

// Empty fields are kept: "10+" gives {"10", ""} and text with no separator gives a single element,
// so parts[0] always exists.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        out.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return out;
        begin = end + 1;
    }
}

// Only the first '=' splits, so "A=b=c" gives name "A" and value "b=c"; an empty value is allowed,
// an empty name is not.
std::pair<std::string, std::string> optionPair(const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) throw std::invalid_argument("an engine option is NAME=VALUE, not '" + text + "'");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

Ponder ponderMode(const std::string& text) {
    if (text == "hit") return Ponder::hit;
    if (text == "stop") return Ponder::stop;
    if (text == "off") return Ponder::off;
    throw std::invalid_argument("a ponder mode is hit, stop or off, not '" + text + "'");
}

}  // namespace

std::string usage() {
    return "usage: match -1 ENGINE -2 ENGINE [options]\n"
           "  -1, --engine1 CMD        first engine: program and arguments\n"
           "  -2, --engine2 CMD        second engine\n"
           "      --name1 / --name2 N  names in the PGN (default: the engines' own)\n"
           "      --option NAME=VALUE  setoption for both engines (repeatable), e.g. Hash=64\n"
           "      --option1 / --option2 NAME=VALUE  for one engine only\n"
           "  -o, --openings FILE      EPD file; each position played twice, colours swapped\n"
           "  -n, --games N            number of games (default: every opening twice)\n"
           "  -j, --concurrency N      games at once (default: one per core)\n"
           "      --tc BASE+INC        clock in seconds per side, e.g. 10+0.1 (default)\n"
           "      --movetime MS        fixed time per move\n"
           "      --nodes N            fixed nodes per move\n"
           "      --depth N            fixed depth per move\n"
           "      --margin SEC         grace before a slow move loses on time (default 0.1)\n"
           "      --hung SEC           longest wait for a node or depth search (default 60)\n"
           "      --loss SEC           seconds a clock loses on every move beyond the answer's\n"
           "      --ponder1 / --ponder2 MODE  the engine thinks on the opponent's time: 'hit'\n"
           "                           (ponderhit when the expected reply comes, else stop and go)\n"
           "                           or 'stop' (go ponder with the clocks of the last go, always\n"
           "                           stop and go); the engine's Ponder option is set too\n"
           "      --pgn FILE           append the games to this PGN file\n"
           "      --sprt E0,E1[,A,B]   stop when the test between Elo E0 and E1 decides\n"
           "                           (error rates A and B, default 0.05)\n"
           "      --draw N,CP,MOVE     draw when both sides score within CP for N moves each,\n"
           "                           from full move MOVE on\n"
           "      --win N,CP           win when both sides see the same side CP ahead N times each\n"
           "  -q, --quiet              no line per game, only the summary\n"
           "  -h, --help               this text\n";
}

bool parseArguments(const std::vector<std::string>& arguments, MatchOptions& o) {
    // hardware_concurrency may report 0, hence the floor of one thread.
    o.concurrency = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::pair<std::string, std::string>> common, own1, own2;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Consumes the following word by advancing the loop index, so option values are never read
        // as options themselves.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw std::invalid_argument("the option " + a + " needs a value");
            return arguments[++i];
        };
        // Help ends parsing at once and skips the final checks, even with no engines given.
        if (a == "-h" || a == "--help") return false;
        if (a == "-1" || a == "--engine1") o.first.command = value();
        else if (a == "-2" || a == "--engine2") o.second.command = value();
        else if (a == "--name1") o.first.name = value();
        else if (a == "--name2") o.second.name = value();
        else if (a == "--option") common.push_back(optionPair(value()));
        else if (a == "--option1") own1.push_back(optionPair(value()));
        else if (a == "--option2") own2.push_back(optionPair(value()));
        else if (a == "-o" || a == "--openings") o.openings = readOpenings(value());
        else if (a == "-n" || a == "--games") o.games = toLong(value());
        else if (a == "-j" || a == "--concurrency") o.concurrency = toInt(value());
        else if (a == "--tc") {
            // Each time-control option sets the kind, so the last one on the line decides it.
            const std::vector<std::string> parts = split(value(), '+');
            if (parts.size() > 2) throw std::invalid_argument("--tc is BASE+INC in seconds");
            o.tc.kind = TimeControl::Kind::clock;
            o.tc.base = toDouble(parts[0]);
            o.tc.increment = parts.size() == 2 ? toDouble(parts[1]) : 0;
            // The negated comparisons also reject NaN; example: "10+0.1" gives base 10 and
            // increment 0.1, and a plain "10" gives increment 0.
            if (!(o.tc.base > 0) || !(o.tc.increment >= 0)) throw std::invalid_argument("--tc needs a positive base");
        } else if (a == "--movetime") {
            o.tc.kind = TimeControl::Kind::movetime;
            o.tc.movetime = toLong(value());
        } else if (a == "--nodes") {
            o.tc.kind = TimeControl::Kind::nodes;
            o.tc.nodes = toUlong(value());
        } else if (a == "--depth") {
            o.tc.kind = TimeControl::Kind::depth;
            o.tc.depth = toInt(value());
        } else if (a == "--margin") o.tc.margin = toDouble(value());
        else if (a == "--hung") o.tc.hungAfter = toDouble(value());
        else if (a == "--loss") {
            o.tc.loss = toDouble(value());
            if (!(o.tc.loss >= 0)) throw std::invalid_argument("--loss must not be negative");
        } else if (a == "--ponder1") o.first.ponder = ponderMode(value());
        else if (a == "--ponder2") o.second.ponder = ponderMode(value());
        else if (a == "--pgn") o.pgnPath = value();
        else if (a == "--sprt") {
            const std::vector<std::string> p = split(value(), ',');
            if (p.size() != 2 && p.size() != 4) throw std::invalid_argument("--sprt is E0,E1 or E0,E1,ALPHA,BETA");
            Sprt s;
            s.elo0 = toDouble(p[0]);
            s.elo1 = toDouble(p[1]);
            // With only two fields, alpha and beta keep the defaults of a default-constructed
            // Sprt.
            if (p.size() == 4) {
                s.alpha = toDouble(p[2]);
                s.beta = toDouble(p[3]);
            }
            // Equal Elo bounds or error rates outside the open interval (0, 1) are rejected before
            // any games start.
            if (!(s.alpha > 0 && s.alpha < 1 && s.beta > 0 && s.beta < 1) || s.elo0 == s.elo1)
                throw std::invalid_argument("--sprt needs E0 != E1 and error rates between 0 and 1");
            o.sprt = s;
        } else if (a == "--draw") {
            const std::vector<std::string> p = split(value(), ',');
            if (p.size() != 3) throw std::invalid_argument("--draw is MOVES,CP,FROMMOVE");
            o.adjudication.drawMoves = toInt(p[0]);
            o.adjudication.drawScore = toInt(p[1]);
            o.adjudication.drawAfter = toInt(p[2]);
        } else if (a == "--win") {
            const std::vector<std::string> p = split(value(), ',');
            if (p.size() != 2) throw std::invalid_argument("--win is MOVES,CP");
            o.adjudication.winMoves = toInt(p[0]);
            o.adjudication.winScore = toInt(p[1]);
        } else if (a == "-q" || a == "--quiet") o.quiet = true;
        else throw std::invalid_argument("unknown option '" + a + "'");
    }
    // These checks run after the loop, so the options may come in any order.
    if (o.first.command.empty() || o.second.command.empty()) throw std::invalid_argument("two engines are needed (-1 and -2)");
    if (o.concurrency < 1) throw std::invalid_argument("--concurrency must be at least 1");
    if (o.games < 0) throw std::invalid_argument("--games must not be negative");
    if (o.tc.kind == TimeControl::Kind::movetime && o.tc.movetime < 1) throw std::invalid_argument("--movetime must be at least 1");
    if (o.tc.kind == TimeControl::Kind::nodes && o.tc.nodes < 1) throw std::invalid_argument("--nodes must be at least 1");
    if (o.tc.kind == TimeControl::Kind::depth && o.tc.depth < 1) throw std::invalid_argument("--depth must be at least 1");
    // A pondering engine is told it may name the reply it expects.
    if (o.first.ponder != Ponder::off) own1.insert(own1.begin(), {"Ponder", "true"});
    // "Ponder" goes to the front of the engine's own list, so a Ponder value given with --option1
    // or --option2 comes later and takes precedence.
    if (o.second.ponder != Ponder::off) own2.insert(own2.begin(), {"Ponder", "true"});
    // Both engines get the common options first; an engine's own setting comes later and wins.
    o.first.options.insert(o.first.options.end(), common.begin(), common.end());
    o.first.options.insert(o.first.options.end(), own1.begin(), own1.end());
    o.second.options.insert(o.second.options.end(), common.begin(), common.end());
    o.second.options.insert(o.second.options.end(), own2.begin(), own2.end());
    return true;
}

}  // namespace kovalt::match
