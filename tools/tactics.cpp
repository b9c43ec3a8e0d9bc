// tactics: makes a suite of tactical test positions from played games. A position is a
// candidate when the PGN comments show a swing: the side that just moved thought the
// game was still open, and then the side to move saw a clear gain that it had not seen
// a move earlier, or the opponent saw its loss at its next move. A reference engine
// (one thread, two principal variations) then judges each candidate twice, at a quick
// depth and at a deeper one; a position is kept when, at both depths, one move gains
// clearly and the second-best move falls far behind, the move is the same at both
// depths, it is no plain recapture or plain win of a loose man, and the position a ply
// earlier was not already decided. At most one position per game is kept.
//
//   tactics --pgn FILE [--pgn FILE ...] [--out FILE] [--count N] [--scan-depth D]
//           [--depth D] [--min-score CP] [--margin CP] [--max-second CP] [--max-before CP]
//           [--skip-plies N] [--swing CP] [--max-candidates N] [--seed S] [--jobs J]
//           [--engine CMD]
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/play.hpp"
#include "match/pgn.hpp"
#include "match/player.hpp"
#include "runner/text.hpp"
#include "util/convert.hpp"
#include "util/score.hpp"

using namespace kovalt;

namespace {

// Score values that sort mates above every centipawn score.
constexpr int32_t mateValue = 100000;
// A position whose engine search takes longer than this is given up (seconds).
constexpr double searchLimitSeconds = 900;

struct Settings {
    std::vector<std::string> pgns;
    std::string out = "tactics.epd";
    int count = 300;
    int scanDepth = 12;     // the quick look at every candidate
    int depth = 20;         // the confirming search
    int minScore = 150;     // the key move gains at least this much (side to move's view)
    int margin = 200;       // and beats the second-best move by at least this much
    int maxSecond = 150;    // without the key move, the side to move is not clearly winning
    int maxBefore = 300;    // the position a ply earlier was within this of equal
    int skipPlies = 12;     // the opening plies of each game are left out (at least 2)
    int swing = 100;        // the mover's comment score must have risen by this much since its last move
    int maxCandidates = 6000;
    uint64_t seed = 1;
    int jobs = 2;
    std::string engine = "/usr/games/stockfish";
};

// One principal variation as the engine last reported it at a whole depth.
struct PvLine {
    Move move = 0;
    int32_t score = Engine::Info::noScore;
    int32_t depth = 0;
};

struct Analysis {
    PvLine line[2];
    int32_t stableFrom = 0;  // the depth from which the first line's move stayed the same
    bool done = false;
};

struct Candidate {
    std::string fen;      // the position to solve
    std::string before;   // the position one ply earlier
    Square lastCapture = Square::none;  // where the move that led here captured
    std::string source;   // the game and ply it comes from
    size_t game = 0;
    Analysis scan, deep, parent;
};

// A score as a number that orders mates for the mover above and mates against below
// every centipawn score, the shorter mate further out.
int32_t value(int32_t score) {
    if (const auto mate = Engine::mateDistance(score)) return *mate > 0 ? mateValue - *mate : -mateValue - *mate;
    return score;
}

bool isMateFor(int32_t score) { return Engine::mateDistance(score).value_or(0) > 0; }

// The mover's score in a "{+1.25/12 0.30s}" comment; a mate ("+M5") counts as a mate
// value. False when the comment holds no score.
bool moverScore(std::string_view comment, int32_t& score) {
    if (comment.size() > 2 && comment[1] == 'M' && (comment[0] == '+' || comment[0] == '-')) {
        score = comment[0] == '+' ? mateValue : -mateValue;
        return true;
    }
    if (comment.empty() || (comment[0] != '+' && comment[0] != '-')) return false;
    const std::string text(comment.substr(0, comment.find('/')));
    char* end = nullptr;
    const double pawns = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    score = static_cast<int32_t>(std::lround(pawns * 100));
    return true;
}

// The candidates of one game: positions after a move whose mover scored the game as
// open, where the side to move then saw a gain that it had not seen a move earlier, or
// the opponent saw its loss at its next move.
void addCandidates(const match::PgnGame& game, size_t gameIndex, const Settings& s, Board& board,
                   std::unordered_set<Key>& seen, std::vector<Candidate>& out) {
    board.set(game.fen);
    std::string before = board.toFen();
    Square lastCapture = Square::none;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        // Each engine's scores are read against its own earlier ones: engines differ in
        // scale and optimism.
        int32_t earlier = 0, opponent = 0, mover = 0, later = 0;
        const bool scored = i >= static_cast<size_t>(s.skipPlies) && i < game.comments.size() &&
                            moverScore(game.comments[i - 2], earlier) && moverScore(game.comments[i - 1], opponent) &&
                            moverScore(game.comments[i], mover);
        const bool fell = i + 1 < game.comments.size() && moverScore(game.comments[i + 1], later) &&
                          opponent - later >= s.swing;
        if (scored && std::abs(opponent) <= s.maxBefore && earlier <= s.maxSecond &&
            (mover - earlier >= s.swing || fell) && !board.inCheck() && board.isGameOver() == Result::game &&
            play::countLegal(board) >= 3 && seen.insert(board.key()).second) {
            const auto tag = [&](const char* name) {
                const auto it = game.tags.find(name);
                return it == game.tags.end() ? std::string("?") : it->second;
            };
            Candidate c;
            c.fen = board.toFen();
            c.before = before;
            c.lastCapture = lastCapture;
            c.source = tag("White") + " - " + tag("Black") + ", round " + tag("Round") + ", ply " + std::to_string(i + 1);
            c.game = gameIndex;
            out.push_back(std::move(c));
        }
        const Move m = game.moves[i];
        before = board.toFen();
        lastCapture = board[moveTo(m)] != CPiece::none || board.isEnpassant(m) ? moveTo(m) : Square::none;
        board.update(m);
    }
}

// The engine's last whole-depth report of each of the first two lines.
Analysis analyse(match::Player& engine, const std::string& fen, int depth) {
    Analysis a;
    const auto sink = [&](std::string_view text) {
        if (text.find(lowerBoundWord) != std::string_view::npos || text.find(upperBoundWord) != std::string_view::npos)
            return;
        Engine::Info info;
        if (!info.read(words(text)).empty()) return;  // a malformed line tells nothing sure
        if (info.score == Engine::Info::noScore || info.pv.n == 0 || info.multiPv > 1) return;
        PvLine& line = a.line[info.multiPv];
        if (info.multiPv == 0 && info.pv.move[0] != line.move) a.stableFrom = info.depth;
        line = {info.pv.move[0], info.score, info.depth};
    };
    engine.newGame();
    const auto answer =
        engine.think("position fen " + fen, "go depth " + std::to_string(depth), searchLimitSeconds, sink);
    if (answer.kind != match::Player::Answer::Kind::move) throw EngineError("the engine gave no move");
    a.done = true;
    return a;
}

// A capture or promotion whose plain exchange already accounts for half the score or
// more: taking a loose man (or the man that must be taken back), not a tactic.
bool isPlainWin(const Board& board, Move m, int32_t score) {
    constexpr int centipawnsPerUnit = 100;
    return board.isTactical(m) && 2 * centipawnsPerUnit * board.see(m) >= score;
}

// Whether the analysis shows one clearly best move that is no trivial capture.
bool isTactic(const Candidate& c, const Analysis& a, const Settings& s, Board& board) {
    if (!a.done || a.line[0].move == 0 || a.line[1].move == 0) return false;
    const int32_t best = value(a.line[0].score), second = value(a.line[1].score);
    if (best < s.minScore || second > s.maxSecond || best - second < s.margin) return false;
    if (Engine::mateDistance(a.line[0].score) == 1) return false;  // a mate in one needs no search
    board.set(c.fen);
    const Move m = a.line[0].move;
    if (!board.isLegal(m)) return false;
    const bool recapture = c.lastCapture != Square::none && moveTo(m) == c.lastCapture && board.isTactical(m);
    return !recapture && (isMateFor(a.line[0].score) || !isPlainWin(board, m, best));
}

// Runs the work on every index from a shared counter, one engine per job.
void forEach(size_t n, const Settings& s, const std::function<void(match::Player&, size_t)>& work) {
    std::atomic<size_t> next{0}, finished{0};
    std::mutex lock;
    std::string failure;
    std::vector<std::thread> pool;
    for (int j = 0; j < s.jobs; ++j) {
        pool.emplace_back([&] {
            try {
                match::Player engine({s.engine, "", {{"Threads", "1"}, {"Hash", "16"}, {"MultiPV", "2"}}});
                engine.start();
                for (size_t i; (i = next.fetch_add(1)) < n;) {
                    work(engine, i);
                    const size_t f = finished.fetch_add(1) + 1;
                    if (f % 100 == 0) {
                        std::lock_guard<std::mutex> guard(lock);
                        std::cerr << "tactics: " << f << " of " << n << "\n";
                    }
                }
                engine.quit();
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> guard(lock);
                failure = e.what();
                next = n;
            }
        });
    }
    for (auto& t : pool) t.join();
    if (!failure.empty()) throw EngineError(failure);
}

// What kind of move the key move is, for the comment.
std::string moveKind(Board& board, Move m, int32_t score) {
    if (const auto mate = Engine::mateDistance(score); mate && *mate > 0) return "mate in " + std::to_string(*mate);
    if (board.see(m) < 0) return "sacrifice";
    if (board.giveCheck(m) > 0) return "check";
    return board.isTactical(m) ? "capture" : "quiet move";
}

std::string pawns(int32_t score) {
    if (const auto mate = Engine::mateDistance(score)) return (*mate > 0 ? "+M" : "-M") + std::to_string(std::abs(*mate));
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(2);
    text << (score >= 0 ? "+" : "") << score / 100.0;
    return text.str();
}

// The four position fields of a FEN.
std::string positionPart(const std::string& fen) {
    size_t at = 0;
    for (int field = 0; field < 4; ++field) at = fen.find(' ', at) + 1;
    return fen.substr(0, at - 1);
}

std::string epdLine(const Candidate& c, int number, const Settings& s, Board& board) {
    board.set(c.fen);
    const Move m = c.deep.line[0].move;
    const int32_t score = c.deep.line[0].score;
    char id[32];
    std::snprintf(id, sizeof id, "kovalt.tactics.%03d", number);
    std::string line = positionPart(c.fen);
    const std::string kind = moveKind(board, m, score);
    line += " bm " + toSan(m, board) + ";";
    if (const auto mate = Engine::mateDistance(score)) line += " dm " + std::to_string(*mate) + ";";
    else line += " ce " + std::to_string(score) + ";";
    line += " acd " + std::to_string(s.depth) + "; id \"" + id + "\";";
    line += " c1 \"" + kind + ", second best " + pawns(c.deep.line[1].score) + ", found from depth " +
            std::to_string(c.deep.stableFrom) + "\"; c2 \"" + c.source + "\";";
    return line;
}

Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") throw std::invalid_argument("");
        if (i + 1 >= argc) throw std::invalid_argument("the option " + a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--pgn") s.pgns.push_back(v);
        else if (a == "--out") s.out = v;
        else if (a == "--count") s.count = toInt(v);
        else if (a == "--scan-depth") s.scanDepth = toInt(v);
        else if (a == "--depth") s.depth = toInt(v);
        else if (a == "--min-score") s.minScore = toInt(v);
        else if (a == "--margin") s.margin = toInt(v);
        else if (a == "--max-second") s.maxSecond = toInt(v);
        else if (a == "--max-before") s.maxBefore = toInt(v);
        else if (a == "--skip-plies") s.skipPlies = toInt(v);
        else if (a == "--swing") s.swing = toInt(v);
        else if (a == "--max-candidates") s.maxCandidates = toInt(v);
        else if (a == "--seed") s.seed = toUlong(v);
        else if (a == "--jobs") s.jobs = toInt(v);
        else if (a == "--engine") s.engine = v;
        else throw std::invalid_argument("unknown option " + a);
    }
    if (s.pgns.empty()) throw std::invalid_argument("at least one --pgn file is needed");
    if (s.count < 1 || s.jobs < 1 || s.scanDepth < 1 || s.depth < s.scanDepth || s.skipPlies < 2 ||
        s.maxCandidates < 1)
        throw std::invalid_argument("counts, depths and jobs must be positive, --depth at least --scan-depth");
    return s;
}

// The candidates of every game of the files, at most maxCandidates of them (a seeded
// sample, kept in file order).
std::vector<Candidate> readCandidates(const Settings& s) {
    std::vector<Candidate> all;
    std::unordered_set<Key> seen;
    auto board = std::make_unique<Board>();
    size_t games = 0;
    for (const std::string& path : s.pgns) {
        std::ifstream file(path);
        if (!file) throw std::invalid_argument("cannot read " + path);
        std::stringstream text;
        text << file.rdbuf();
        for (const match::PgnGame& game : match::readPgn(text.str())) addCandidates(game, games++, s, *board, seen, all);
    }
    std::cerr << "tactics: " << all.size() << " candidates from " << games << " games\n";
    if (all.size() > static_cast<size_t>(s.maxCandidates)) {
        std::vector<size_t> order(all.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937_64(s.seed));
        order.resize(static_cast<size_t>(s.maxCandidates));
        std::sort(order.begin(), order.end());
        std::vector<Candidate> sample;
        for (size_t i : order) sample.push_back(std::move(all[i]));
        all = std::move(sample);
    }
    return all;
}

// At most one position per game (the first); when more are left than wanted, a seeded
// sample of them. Ordered from easy to hard: by the depth from which the judge kept
// the key move.
std::vector<const Candidate*> select(const std::vector<Candidate>& kept, const Settings& s) {
    std::vector<const Candidate*> out;
    std::unordered_set<size_t> games;
    for (const Candidate& c : kept)
        if (games.insert(c.game).second) out.push_back(&c);
    const size_t distinct = out.size();
    if (out.size() > static_cast<size_t>(s.count)) {
        std::shuffle(out.begin(), out.end(), std::mt19937_64(s.seed));
        out.resize(static_cast<size_t>(s.count));
    }
    std::stable_sort(out.begin(), out.end(), [](const Candidate* a, const Candidate* b) {
        return a->deep.stableFrom != b->deep.stableFrom ? a->deep.stableFrom < b->deep.stableFrom : a->game < b->game;
    });
    std::cerr << "tactics: " << distinct << " from distinct games, " << out.size() << " taken\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        s = parse(argc, argv);
    } catch (const std::exception& e) {
        const bool help = std::string_view(e.what()).empty();
        if (!help) std::cerr << "tactics: " << e.what() << "\n";
        std::cerr << "usage: tactics --pgn FILE [--pgn FILE ...] [--out FILE] [--count N]\n"
                     "       [--scan-depth D] [--depth D] [--min-score CP] [--margin CP] [--max-second CP]\n"
                     "       [--max-before CP] [--skip-plies N] [--swing CP] [--max-candidates N] [--seed S]\n"
                     "       [--jobs J] [--engine CMD]\n"
                     "defaults: --count 300 --scan-depth 12 --depth 20 --min-score 150 --margin 200 --max-second 150\n"
                     "          --max-before 300 --skip-plies 12 --swing 100 --max-candidates 6000 --seed 1 --jobs 2\n"
                     "          --engine /usr/games/stockfish --out tactics.epd\n";
        return help ? 0 : 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    try {
        std::vector<Candidate> candidates = readCandidates(s);

        // The quick look at every candidate.
        std::vector<char> pass(candidates.size(), 0);
        forEach(candidates.size(), s, [&](match::Player& engine, size_t i) {
            Candidate& c = candidates[i];
            c.scan = analyse(engine, c.fen, s.scanDepth);
            auto local = std::make_unique<Board>();
            pass[i] = isTactic(c, c.scan, s, *local);
        });
        std::vector<size_t> scanned;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (pass[i]) scanned.push_back(i);
        std::cerr << "tactics: " << scanned.size() << " of " << candidates.size() << " pass the quick look at depth "
                  << s.scanDepth << "\n";

        // The deep search, the same key move, and the position a ply earlier.
        forEach(scanned.size(), s, [&](match::Player& engine, size_t k) {
            Candidate& c = candidates[scanned[k]];
            c.deep = analyse(engine, c.fen, s.depth);
            auto local = std::make_unique<Board>();
            if (!isTactic(c, c.deep, s, *local) || c.deep.line[0].move != c.scan.line[0].move) {
                pass[scanned[k]] = 0;
                return;
            }
            c.parent = analyse(engine, c.before, s.scanDepth);
            const int32_t before = c.parent.line[0].score;
            pass[scanned[k]] = before != Engine::Info::noScore && std::abs(value(before)) <= s.maxBefore;
        });
        std::vector<Candidate> kept;
        for (size_t i : scanned)
            if (pass[i]) kept.push_back(candidates[i]);
        std::cerr << "tactics: " << kept.size() << " confirmed at depth " << s.depth << "\n";

        const std::vector<const Candidate*> suite = select(kept, s);
        std::ofstream out(s.out);
        out << "# Kovalt's tactical suite: positions from played games where one move wins clearly.\n"
               "# Made by tools/tactics with " << s.engine << " as the judge (depths " << s.scanDepth << " and "
            << s.depth << ", two lines): the key move gains at least " << s.minScore << " cp and beats the\n"
               "# second best by at least " << s.margin << " cp, the second best is at most " << s.maxSecond
            << " cp, the position a ply earlier within " << s.maxBefore << " cp of equal.\n"
               "# c1: kind of key move, the second best's score, the depth from which the judge kept the move;"
               " c2: source game.\n";
        auto board = std::make_unique<Board>();
        int number = 0;
        for (const Candidate* c : suite) out << epdLine(*c, ++number, s, *board) << "\n";
        std::cerr << "tactics: wrote " << number << " positions to " << s.out << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tactics: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
