// openings: makes balanced opening positions for matches. Short random games from the
// start position (a seeded generator, so the same arguments give the same candidates)
// are scored by a fixed-depth search of a reference engine; those within the window
// are written as EPD lines with the score ("ce", side to move's view) and depth ("acd").
//
//   openings [--count N] [--seed S] [--plies MIN-MAX] [--depth D] [--window CP]
//            [--jobs J] [--engine CMD] [--out FILE]
#include <algorithm>
#include <csignal>
#include <atomic>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "match/player.hpp"
#include "util/convert.hpp"

using namespace kovalt;

namespace {

struct Settings {
    int count = 300;
    uint64_t seed = 1;
    int minPlies = 6, maxPlies = 9;
    int depth = 14;
    int window = 40;
    int jobs = 4;
    std::string engine = "/usr/games/stockfish";
    std::string out = "openings.epd";
};

struct Candidate {
    std::string fen;   // four fields
    int32_t score = INT32_MIN;
    bool scored = false;
};

// A random legal move of the position; 0 when it has none.
Move randomMove(const Board& board, std::mt19937_64& random) {
    Moves moves;
    if (board.inCheck()) board.generateEvasions(moves);
    else board.generateMoves(moves);
    if (moves.end == 0) return 0;
    return moves.item[std::uniform_int_distribution<uint64_t>(0, moves.end - 1)(random)].move;
}

// The first four FEN fields: the position without its move counters.
std::string positionPart(const Board& board) {
    const std::string fen = board.toFen();
    size_t at = 0;
    for (int field = 0; field < 4; ++field) at = fen.find(' ', at) + 1;
    return fen.substr(0, at - 1);
}

// Candidates in a fixed order: distinct positions reached by random plies, none of
// them already decided by the rules.
std::vector<Candidate> makeCandidates(const Settings& s, size_t wanted) {
    std::mt19937_64 random(s.seed);
    std::set<Key> seen;
    std::vector<Candidate> out;
    auto board = std::make_unique<Board>();
    while (out.size() < wanted) {
        board->set(Board::startFen);
        const int plies = std::uniform_int_distribution<int>(s.minPlies, s.maxPlies)(random);
        bool sound = true;
        for (int i = 0; i < plies && sound; ++i) {
            const Move m = randomMove(*board, random);
            if (m == 0) sound = false;
            else board->update(m);
        }
        if (!sound || board->isGameOver() != Result::game || !seen.insert(board->key()).second) continue;
        out.push_back({positionPart(*board)});
    }
    return out;
}

Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument("the option " + a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--count") s.count = toInt(v);
        else if (a == "--seed") s.seed = toUlong(v);
        else if (a == "--plies") {
            const size_t dash = v.find('-');
            s.minPlies = toInt(v.substr(0, dash));
            s.maxPlies = dash == std::string::npos ? s.minPlies : toInt(v.substr(dash + 1));
        } else if (a == "--depth") s.depth = toInt(v);
        else if (a == "--window") s.window = toInt(v);
        else if (a == "--jobs") s.jobs = toInt(v);
        else if (a == "--engine") s.engine = v;
        else if (a == "--out") s.out = v;
        else throw std::invalid_argument("unknown option " + a);
    }
    if (s.count < 1 || s.jobs < 1 || s.depth < 1 || s.minPlies < 1 || s.maxPlies < s.minPlies)
        throw std::invalid_argument("counts, depth, jobs and plies must be positive");
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        s = parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "openings: " << e.what() << "\nusage: openings [--count N] [--seed S] [--plies MIN-MAX] "
                     "[--depth D] [--window CP] [--jobs J] [--engine CMD] [--out FILE]\n";
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Scored in batches until enough are kept; the kept ones are the first in candidate
    // order, so the file does not depend on the number of jobs.
    std::vector<Candidate> candidates;
    size_t kept = 0, done = 0;
    while (kept < static_cast<size_t>(s.count)) {
        // The longer list begins with the same candidates: keep their scores.
        std::vector<Candidate> more = makeCandidates(s, candidates.size() + static_cast<size_t>(s.count) * 2);
        std::copy(candidates.begin(), candidates.end(), more.begin());
        candidates = std::move(more);
        std::atomic<size_t> next{done};
        std::mutex lock;
        std::vector<std::thread> pool;
        std::string failure;
        for (int j = 0; j < s.jobs; ++j) {
            pool.emplace_back([&] {
                try {
                    match::Player engine({s.engine, "", {{"Threads", "1"}, {"Hash", "16"}}});
                    engine.start();
                    for (size_t i; (i = next.fetch_add(1)) < candidates.size();) {
                        engine.newGame();
                        const auto answer = engine.think("position fen " + candidates[i].fen,
                                                         "go depth " + std::to_string(s.depth), 600);
                        if (answer.kind != match::Player::Answer::Kind::move) throw EngineError("no answer");
                        std::lock_guard<std::mutex> guard(lock);
                        candidates[i].score = answer.score;
                        candidates[i].scored = true;
                    }
                    engine.quit();
                } catch (const std::exception& e) {
                    std::lock_guard<std::mutex> guard(lock);
                    failure = e.what();
                }
            });
        }
        for (auto& t : pool) t.join();
        if (!failure.empty()) {
            std::cerr << "openings: " << failure << "\n";
            return 1;
        }
        done = candidates.size();
        kept = static_cast<size_t>(std::count_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
            return c.scored && c.score != INT32_MIN && std::abs(c.score) <= s.window;
        }));
        std::cerr << "openings: " << kept << " of " << done << " candidates within " << s.window << " cp\n";
    }
    std::ofstream out(s.out);
    out << "# Balanced openings: " << s.minPlies << "-" << s.maxPlies << " random plies from the start (seed "
        << s.seed << "), kept when " << s.engine << " at depth " << s.depth << " scores them within +-" << s.window
        << " cp.\n";
    int written = 0;
    for (const Candidate& c : candidates) {
        if (written == s.count) break;
        if (!c.scored || c.score == INT32_MIN || std::abs(c.score) > s.window) continue;
        out << c.fen << " ce " << c.score << "; acd " << s.depth << ";\n";
        ++written;
    }
    std::cerr << "openings: wrote " << written << " positions to " << s.out << "\n";
    return 0;
}
