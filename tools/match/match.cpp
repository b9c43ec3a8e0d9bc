/*
 * Runs a whole match on a pool of worker threads that share one Shared state. Each worker starts
 * its own pair of players, takes game indices from an atomic counter, plays them through playGame
 * and passes each record to Shared::record. Under the lock, record tallies the result from the
 * first engine's view, counts faults, appends PGN, prints a progress line and lets an SPRT
 * decision stop the match. runMatch waits for all workers, and printSummary turns the MatchResult
 * into the final lines.
 */
#include "match/match.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "board/board.hpp"
#include "match/pgn.hpp"

namespace kovalt::match {

namespace {

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // localtime_r fills the caller's tm, so worker threads never share the static buffer that
    // localtime would use; the format is the dotted PGN date.
    localtime_r(&now, &t);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y.%m.%d", &t);
    return buffer;
}

// Each pattern reads up to three doubles; the unused ones stay zero and are ignored.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

std::string eloText(const Tally& tally) {
    const Interval i = eloInterval(tally);
    return format("elo %+.1f [%+.1f, %+.1f]", i.elo, i.low, i.high);
}

bool isFault(Termination t) {
    return t == Termination::timeForfeit || t == Termination::illegalMove || t == Termination::crash;
}

// Everything the workers share, under one lock.
struct Shared {
    Shared(const MatchOptions& o, std::ostream& stream, const std::atomic<bool>* request)
        : options(o), out(stream), stopRequest(request) {}

    const MatchOptions& options;
    std::ostream& out;
    const std::atomic<bool>* stopRequest;
    // Game count fixed before the workers start; game indices run from 0 to total - 1.
    int64_t total = 0;
    // Each fetch_add hands out one game index, so no two workers play the same game, even without
    // the lock.
    std::atomic<int64_t> next{0};
    // Set by an SPRT decision or by a worker's failure; every worker checks it before taking its
    // next game.
    std::atomic<bool> stop{false};
    std::mutex lock;
    MatchResult result;
    std::ofstream pgn;
    std::string date = today();
    std::string error;  // the first engine failure that ended a worker

    bool stopping() const { return stop.load() || (stopRequest && stopRequest->load()); }

    void record(GameRecord game, bool firstIsWhite) {
        std::lock_guard<std::mutex> guard(lock);
        Tally& t = result.tally;
        // The tally is the first engine's: a win for the colour it played counts as a win,
        // whatever colour that was.
        const Outcome firstWins = firstIsWhite ? Outcome::whiteWin : Outcome::blackWin;
        if (game.outcome == Outcome::draw) ++t.draws;
        else if (game.outcome == firstWins) ++t.wins;
        else ++t.losses;
        ++result.byTermination[static_cast<int>(game.termination)];
        if (isFault(game.termination)) {
            // The loser is at fault.
            const bool whiteLost = game.outcome == Outcome::blackWin;
            (whiteLost == firstIsWhite ? result.faultsOfFirst : result.faultsOfSecond) += 1;
        }
        if (pgn.is_open()) {
            pgn << toPgn(game, options.event, date);
            // Flushed after every game so the file holds each finished game even if the run ends
            // early.
            pgn.flush();
        }
        std::string line = "[" + std::to_string(t.games()) + "/" + std::to_string(total) + "] game " +
                           std::to_string(game.round) + " " + game.white + " - " + game.black + " " +
                           std::string(resultText(game.outcome)) + " (" + game.reason + ")  +" +
                           std::to_string(t.wins) + " =" + std::to_string(t.draws) + " -" + std::to_string(t.losses) +
                           format("  score %.3f  ", t.score()) + eloText(t);
        if (options.sprt) {
            line += format("  llr %.2f (%.2f, %.2f)", options.sprt->llr(t), options.sprt->lowerBound(),
                           options.sprt->upperBound());
            // Only the first decision is kept; games still in progress are recorded later, but
            // stoppedBySprt and sprtTally stay as they were.
            if (options.sprt->verdict(t) != Sprt::Verdict::running && !result.stoppedBySprt) {
                result.stoppedBySprt = true;
                result.sprtTally = t;
                stop = true;
            }
        }
        if (!options.quiet) out << line << std::endl;
        result.games.push_back(std::move(game));
    }
};

void worker(Shared& shared) {
    const MatchOptions& o = shared.options;
    try {
        // Each worker owns its engines for the whole match and reuses them across games; playGame
        // restarts one that faulted.
        Player first(o.first), second(o.second);
        first.start();
        second.start();
        for (;;) {
            if (shared.stopping()) break;
            const int64_t index = shared.next.fetch_add(1);
            if (index >= shared.total) break;
            // Each opening twice in a row, the first engine white in the first game.
            const bool firstIsWhite = index % 2 == 0;
            const std::string fen = o.openings.empty()
                                        ? std::string(Board::startFen)
                                        : o.openings[static_cast<size_t>(index / 2) % o.openings.size()];
            Player& white = firstIsWhite ? first : second;
            Player& black = firstIsWhite ? second : first;
            GameRecord game = playGame(white, black, fen, o.tc, o.adjudication);
            game.round = static_cast<int>(index + 1);
            shared.record(std::move(game), firstIsWhite);
        }
        first.quit();
        second.quit();
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> guard(shared.lock);
        // Only the first error is kept; setting stop makes the other workers finish their current
        // game and quit.
        if (shared.error.empty()) shared.error = e.what();
        shared.stop = true;
    }
}

}  // namespace

std::vector<std::string> readOpenings(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the openings file '" + path + "'");
    std::vector<std::string> out;
    auto board = std::make_unique<Board>();
    for (std::string line; std::getline(in, line);) {
        // Drops the carriage return of CRLF files before the whitespace and comment checks.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // Passing each line through the board stores every opening as the board's own FEN text.
        board->set(line);
        out.push_back(board->toFen());
    }
    return out;
}

MatchResult runMatch(const MatchOptions& options, std::ostream& out, const std::atomic<bool>* stopRequest) {
    Shared shared(options, out, stopRequest);
    // Example: no openings gives 2 games; 50 openings give 100, so every opening is played once
    // with each colour.
    shared.total = options.games > 0 ? options.games
                                     : 2 * static_cast<int64_t>(std::max<size_t>(options.openings.size(), 1));
    if (!options.pgnPath.empty()) {
        shared.pgn.open(options.pgnPath, std::ios::app);
        if (!shared.pgn) throw std::runtime_error("cannot write the PGN file '" + options.pgnPath + "'");
    }
    // There are never more threads than games, and always at least one.
    const int threads = static_cast<int>(std::clamp<int64_t>(options.concurrency, 1, shared.total));
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(worker, std::ref(shared));
    for (auto& t : pool) t.join();
    if (!shared.error.empty()) out << "error: " << shared.error << std::endl;
    // The workers are joined, so the result can be moved out with no lock.
    return std::move(shared.result);
}

void printSummary(const MatchOptions& options, const MatchResult& result, std::ostream& out) {
    const Tally& t = result.tally;
    // An odd round means an even index, where the first engine played white; example: round 3
    // means index 2, so the first engine is that game's white.
    const std::string first = result.games.empty() ? options.first.command
                                                    : (result.games[0].round % 2 == 1 ? result.games[0].white
                                                                                       : result.games[0].black);
    // Example: +5 =2 -3 prints "score 6.0/10".
    out << "games " << t.games() << ": " << first << " +" << t.wins << " =" << t.draws << " -" << t.losses
        << format("  score %.1f/%.0f = %.3f  ", static_cast<double>(t.wins) + 0.5 * static_cast<double>(t.draws),
                  static_cast<double>(t.games()), t.score())
        << eloText(t) << '\n';
    if (options.sprt) {
        const Sprt& s = *options.sprt;
        // A decided test stays decided: the verdict is the one that stopped the match.
        const Tally& decided = result.stoppedBySprt ? result.sprtTally : t;
        const char* verdict = s.verdict(decided) == Sprt::Verdict::h1   ? "H1 accepted"
                              : s.verdict(decided) == Sprt::Verdict::h0 ? "H0 accepted"
                                                                        : "no decision";
        out << format("sprt elo0 %g elo1 %g", s.elo0, s.elo1) << format(" alpha %g beta %g", s.alpha, s.beta)
            << format("  llr %.2f (%.2f, %.2f)  ", s.llr(t), s.lowerBound(), s.upperBound()) << verdict;
        if (result.stoppedBySprt)
            out << format(" after game %.0f (llr %.2f)", static_cast<double>(decided.games()), s.llr(decided));
        out << '\n';
    }
    out << "ends: rules " << result.byTermination[static_cast<int>(Termination::rules)] << ", adjudication "
        << result.byTermination[static_cast<int>(Termination::adjudication)] << ", time forfeit "
        << result.byTermination[static_cast<int>(Termination::timeForfeit)] << ", illegal move "
        << result.byTermination[static_cast<int>(Termination::illegalMove)] << ", crash "
        << result.byTermination[static_cast<int>(Termination::crash)] << "; faults of the first engine "
        << result.faultsOfFirst << ", of the second " << result.faultsOfSecond << std::endl;
}

}  // namespace kovalt::match
