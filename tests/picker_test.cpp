#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/stages.hpp"
#include "picker_positions.hpp"

namespace kovalt {
namespace {

using testing::legalMoves;
using testing::pickerPositions;

struct Item {
    Move move;
    int value;
    bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Item& x) {
    return os << toPan(x.move) << ":" << x.value;
}

// Independent statement of the ordering values.
int centerOf(Square s) {
    const int f = file(s), r = rank(s);
    return std::min(f, 7 - f) + std::min(r, 7 - r);
}
int victimValue(Piece p) { return 256 * p; }
int promotionValue(Piece p) {
    switch (p) {
    case Piece::knight: return 48;
    case Piece::bishop: return 16;
    case Piece::rook: return 32;
    case Piece::queen: return 64;
    default: return 0;
    }
}

struct Hints {
    Move hash[2] = {0, 0};
    Move killer[2] = {0, 0};
    Move refutation = 0;
    bool tacticalOnly = false;
};

// The tactical-only list takes no killers, refutation or history: the ones in the
// hints of such a case are the picker's to ignore, and the oracle ignores them too.
void prepare(Moves& moves, const Board& board, const Hints& s, History* history) {
    if (s.tacticalOnly) moves.startCaptures(board.inCheck(), s.hash);
    else moves.startMain(board.inCheck(), s.hash, s.killer, s.refutation, history);
}

std::vector<Item> drawAll(Moves& moves, const Board& board) {
    std::vector<Item> out;
    for (int guard = 0; guard < 300; ++guard) {
        const MoveItem& x = moves.selectMove(board);
        if (x.move == 0) return out;
        out.push_back({x.move, x.value});
    }
    ADD_FAILURE() << "the picker never ended";
    return out;
}

std::vector<Move> generated(const Board& board) {
    auto list = std::make_unique<Moves>();
    legalMoves(board, *list);
    std::vector<Move> v;
    for (uint64_t i = 0; i < list->end; ++i) v.push_back(list->item[i].move);
    return v;
}

void stableSortDown(std::vector<Item>& v) {
    std::stable_sort(v.begin(), v.end(), [](const Item& a, const Item& b) { return a.value > b.value; });
}

// What the picker should hand out, computed from the full generator.
std::vector<Item> expected(const Board& board, const Hints& s, const History& history) {
    std::vector<Item> out;
    const std::vector<Move> all = generated(board);
    auto piece = [&](Square sq) { return toPiece(board.cpiece[sq]); };
    auto captureValue = [&](Move m) {
        return promotionValue(movePromotion(m)) + victimValue(piece(moveTo(m))) -
               static_cast<int>(piece(moveFrom(m)));
    };

    if (board.inCheck()) {
        for (const Move m : all) {
            int v;
            if (m == s.hash[0]) v = 10000;
            else if (m == s.hash[1]) v = 9999;
            else if (board.cpiece[moveTo(m)] != CPiece::none || movePromotion(m) != Piece::none) {
                v = captureValue(m);
                if (board.see(m) < 0 && board.giveCheck(m) <= 1) v -= 17920;
            } else {
                v = piece(moveFrom(m)) == Piece::king ? 1 : -static_cast<int>(piece(moveFrom(m)));
            }
            out.push_back({m, v});
        }
        stableSortDown(out);
        return out;
    }

    auto isHash = [&](Move m) { return m == s.hash[0] || m == s.hash[1]; };
    auto legal = [&](Move m) { return board.isLegal(m); };
    if (legal(s.hash[0])) out.push_back({s.hash[0], 10000});
    if (legal(s.hash[1])) out.push_back({s.hash[1], 9999});

    std::vector<Item> tactical;
    for (const Move m : all)
        if (board.isTactical(m))
            tactical.push_back({m, isHash(m) ? -32768 : captureValue(m) + centerOf(moveTo(m))});
    stableSortDown(tactical);

    auto cutAtDuplicate = [&](const std::vector<Item>& v) {
        for (const Item& x : v) {
            if (x.value == -32768) break;
            out.push_back(x);
        }
    };
    if (s.tacticalOnly) {
        cutAtDuplicate(tactical);
        return out;
    }

    // Good tactical moves: each call brings the first good one forward and marks the
    // bad ones passed over; a marked one at the front ends the stage.
    size_t i = 0;
    while (i < tactical.size() && tactical[i].value >= 0) {
        size_t j = i;
        for (; j < tactical.size(); ++j) {
            if (board.see(tactical[j].move) >= 0 || board.giveCheck(tactical[j].move) == 2) break;
            if (tactical[j].value >= 0) tactical[j].value -= 17920;
        }
        if (j < tactical.size()) std::rotate(tactical.begin() + i, tactical.begin() + j, tactical.begin() + j + 1);
        if (tactical[i].value < 0) break;
        out.push_back(tactical[i++]);
    }

    const Move extra[3] = {s.killer[0], s.killer[1], s.refutation};
    for (int k = 0; k < 3; ++k) {
        const Move m = extra[k];
        if (m == 0 || isHash(m) || board.isTactical(m) || !legal(m)) continue;
        if (k == 2 && (m == s.killer[0] || m == s.killer[1])) continue;
        out.push_back({m, 10 - k});
    }

    std::vector<Item> rest(tactical.begin() + static_cast<long>(i), tactical.end());
    for (const Move m : all) {
        if (board.isTactical(m)) continue;
        int v;
        if (isHash(m) || m == s.killer[0] || m == s.killer[1] || m == s.refutation) {
            v = -32768;
        } else {
            const CPiece c = board.cpiece[moveFrom(m)];
            const unsigned g = history.good[c][moveTo(m)], b = history.bad[c][moveTo(m)];
            v = (g + b == 0 ? -8192 : static_cast<int>(g * 16384 / (g + b)) - 16384) +
                centerOf(moveTo(m));
        }
        rest.push_back({m, v});
    }
    stableSortDown(rest);
    cutAtDuplicate(rest);
    return out;
}

class PickerOnPositions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { positions = new std::vector<std::string>(pickerPositions()); }
    static void TearDownTestSuite() {
        delete positions;
        positions = nullptr;
    }
    static std::vector<std::string>* positions;
};
std::vector<std::string>* PickerOnPositions::positions = nullptr;

TEST_F(PickerOnPositions, SourcesAreVaried) {
    auto board = std::make_unique<Board>();
    int inCheck = 0, withCaptures = 0;
    for (const auto& fen : *positions) {
        board->set(fen);
        if (board->inCheck()) ++inCheck;
        for (const Move m : generated(*board))
            if (board->cpiece[moveTo(m)] != CPiece::none) {
                ++withCaptures;
                break;
            }
    }
    EXPECT_GE(positions->size(), 300u);
    EXPECT_GE(inCheck, 15);
    EXPECT_GE(withCaptures, 100);
}

// The two halves the picker generates together are the full generation, split by
// Board::isTactical, each half in the full generator's order.
TEST_F(PickerOnPositions, TacticalAndQuietHalvesSplitTheFullGeneration) {
    auto board = std::make_unique<Board>();
    auto list = std::make_unique<Moves>();
    for (const auto& fen : *positions) {
        board->set(fen);
        if (board->inCheck()) continue;
        std::vector<Move> tactical, quiet;
        for (const Move m : generated(*board)) (board->isTactical(m) ? tactical : quiet).push_back(m);
        list->index = list->end = 0;
        generateTactical(*board, *list);
        std::vector<Move> t(list->end);
        for (uint64_t i = 0; i < list->end; ++i) t[i] = list->item[i].move;
        list->index = list->end = 0;
        generateQuiet(*board, *list);
        std::vector<Move> q(list->end);
        for (uint64_t i = 0; i < list->end; ++i) q[i] = list->item[i].move;
        EXPECT_EQ(t, tactical) << fen;
        EXPECT_EQ(q, quiet) << fen;
    }
}

// Random hash moves, killers and refutation moves: legal ones of every kind, words that
// are not legal here, and none.
Hints randomSetup(const Board& board, std::mt19937& random, bool tacticalOnly) {
    const std::vector<Move> all = generated(board);
    std::vector<Move> tactical, quiet;
    for (const Move m : all) (board.isTactical(m) ? tactical : quiet).push_back(m);
    auto pickFrom = [&](const std::vector<Move>& v) -> Move {
        if (v.empty()) return 0;
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(random)];
    };
    auto pick = [&]() -> Move {
        switch (std::uniform_int_distribution<int>(0, 6)(random)) {
        case 0: return 0;
        case 1: return static_cast<Move>(random() & 0xFFFF);  // almost never legal
        case 2: return static_cast<Move>(pickFrom(all) | 0x8000);  // legal but for bit 15
        case 3: return pickFrom(tactical);
        case 4: {  // a legal move of the other side, or of a square nearby: not legal here
            const Move m = pickFrom(all);
            return static_cast<Move>(m ^ (1 << 6));
        }
        default: return pickFrom(quiet);
        }
    };
    Hints s;
    s.tacticalOnly = tacticalOnly;
    s.hash[0] = pick();
    do s.hash[1] = pick(); while (s.hash[1] != 0 && s.hash[1] == s.hash[0]);
    s.killer[0] = pick();
    do s.killer[1] = pick(); while (s.killer[1] != 0 && s.killer[1] == s.killer[0]);
    s.refutation = pick();
    return s;
}

void randomHistory(History& h, std::mt19937& random) {
    h.clear();
    for (int c = 1; c < 13; ++c)
        for (int s = 0; s < 64; ++s)
            if (random() % 3 == 0) {
                h.good[c][s] = static_cast<uint16_t>(random() % 200);
                h.bad[c][s] = static_cast<uint16_t>(random() % 200);
            }
}

TEST_F(PickerOnPositions, HandsOutEveryLegalMoveOnceInStageOrder) {
    auto board = std::make_unique<Board>();
    auto moves = std::make_unique<Moves>();
    auto history = std::make_unique<History>();
    std::mt19937 random(4242);
    for (const auto& fen : *positions) {
        board->set(fen);
        const std::vector<Move> all = generated(*board);
        for (int trial = 0; trial < 6; ++trial) {
            Hints s = trial == 0 ? Hints{} : randomSetup(*board, random, false);
            if (trial < 3) history->clear();
            else randomHistory(*history, random);
            prepare(*moves, *board, s, history.get());
            const std::vector<Item> out = drawAll(*moves, *board);

            std::map<Move, int> seen;
            for (const Item& x : out) ++seen[x.move];
            std::vector<Move> sortedAll = all, sortedOut;
            for (const auto& [m, n] : seen) {
                EXPECT_EQ(n, 1) << fen << " " << toPan(m) << " handed out " << n << " times";
                sortedOut.push_back(m);
            }
            std::sort(sortedAll.begin(), sortedAll.end());
            ASSERT_EQ(sortedOut, sortedAll) << fen;

            ASSERT_EQ(out, expected(*board, s, *history)) << fen << " trial " << trial;

            // The list keeps the moves in the order handed out.
            ASSERT_EQ(moves->end, out.size());
            for (size_t i = 0; i < out.size(); ++i)
                EXPECT_EQ(moves->item[i].move, out[i].move) << fen;
        }
    }
}

TEST_F(PickerOnPositions, TacticalOnlyHandsOutHashAndTacticalMoves) {
    auto board = std::make_unique<Board>();
    auto moves = std::make_unique<Moves>();
    History history;
    std::mt19937 random(777);
    for (const auto& fen : *positions) {
        board->set(fen);
        if (board->inCheck()) continue;  // in check every evasion comes out
        const std::vector<Move> all = generated(*board);
        for (int trial = 0; trial < 4; ++trial) {
            const Hints s = trial == 0 ? Hints{} : randomSetup(*board, random, true);
            Hints tOnly = s;
            tOnly.tacticalOnly = true;
            prepare(*moves, *board, tOnly, &history);
            const std::vector<Item> out = drawAll(*moves, *board);
            ASSERT_EQ(out, expected(*board, tOnly, history)) << fen;
            std::map<Move, int> seen;
            for (const Item& x : out) {
                ++seen[x.move];
                EXPECT_TRUE(board->isLegal(x.move)) << fen;
                if (x.move != tOnly.hash[0] && x.move != tOnly.hash[1]) {
                    EXPECT_TRUE(board->isTactical(x.move)) << fen << " " << toPan(x.move);
                }
            }
            for (const Move m : all)
                if (board->isTactical(m)) {
                    EXPECT_EQ(seen[m], 1) << fen << " " << toPan(m);
                }
        }
    }
}

TEST_F(PickerOnPositions, ExhaustedPickerKeepsAnsweringNoMove) {
    auto board = std::make_unique<Board>();
    auto moves = std::make_unique<Moves>();
    board->set((*positions)[1]);
    prepare(*moves, *board, Hints{}, nullptr);
    drawAll(*moves, *board);
    const uint64_t end = moves->end;
    for (int i = 0; i < 400; ++i) EXPECT_EQ(moves->selectMove(*board).move, 0);
    EXPECT_EQ(moves->end, end);
}

// A start sets the whole picker state: a list reused after any earlier use, finished
// or broken off, in another position and mode, hands out what a fresh list does.
TEST_F(PickerOnPositions, StartOnAUsedListActsAsOnAFreshOne) {
    auto board = std::make_unique<Board>();
    auto used = std::make_unique<Moves>();
    auto history = std::make_unique<History>();
    std::mt19937 random(515);
    randomHistory(*history, random);
    const size_t n = std::min<size_t>(positions->size(), 120);
    for (size_t p = 0; p < n; ++p) {
        const std::string& fen = (*positions)[p];
        board->set(fen);
        const bool tacticalOnly = p % 3 == 1;
        const Hints s = randomSetup(*board, random, tacticalOnly);
        // The earlier use: the other mode, drawn whole or only partly.
        const Hints before = randomSetup(*board, random, !tacticalOnly);
        prepare(*used, *board, before, history.get());
        for (size_t k = 0, stop = p % 2 ? 3 : 300; k < stop && used->selectMove(*board).move != 0; ++k) {
        }
        prepare(*used, *board, s, history.get());
        auto fresh = std::make_unique<Moves>();
        prepare(*fresh, *board, s, history.get());
        EXPECT_EQ(drawAll(*used, *board), drawAll(*fresh, *board)) << fen;
    }
}

// --- the picker's documented cases -------------------------------------------------

struct PickerCase : ::testing::Test {
    std::unique_ptr<Board> board = std::make_unique<Board>();
    std::unique_ptr<Moves> moves = std::make_unique<Moves>();
    History history{};

    std::vector<Item> run(const std::string& fen, const Hints& s) {
        board->set(fen);
        EXPECT_EQ(board->toFen(), fen);
        prepare(*moves, *board, s, &history);
        return drawAll(*moves, *board);
    }
    static std::vector<std::string> pan(const std::vector<Item>& v) {
        std::vector<std::string> r;
        for (const Item& x : v) r.push_back(toPan(x.move));
        return r;
    }
};

TEST_F(PickerCase, StartPositionQuietMovesByCenter) {
    const auto out = run(std::string(Board::startFen), Hints{});
    ASSERT_EQ(out.size(), 20u);
    for (const Item& x : out) EXPECT_EQ(x.value, -8192 + centerOf(moveTo(x.move))) << toPan(x.move);
    EXPECT_EQ(out[0], (Item{fromPan("d2d4"), -8192 + 6}));
    const auto find = [&](const char* m) {
        return *std::find_if(out.begin(), out.end(), [&](const Item& x) { return x.move == fromPan(m); });
    };
    EXPECT_EQ(find("g1f3").value, -8192 + 4);
    EXPECT_EQ(find("a2a3").value, -8192 + 2);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(moves->item[i].move, out[i].move);
    EXPECT_EQ(moves->end, 20u);
    EXPECT_EQ(moves->toString().substr(0, 10), "d2d4 e2e4 ");
}

TEST_F(PickerCase, HashMovesFirstAndNotAgain) {
    Hints s;
    s.hash[0] = fromPan("e2e5");  // not legal
    s.hash[1] = fromPan("g1f3");
    auto out = run(std::string(Board::startFen), s);
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(out[0], (Item{fromPan("g1f3"), 9999}));
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const Item& x) { return x.move == fromPan("g1f3"); }), 1);

    s.hash[0] = 0;
    s.hash[1] = fromPan("e7e5");  // the other side's move
    out = run(std::string(Board::startFen), s);
    EXPECT_EQ(out.size(), 20u);
    EXPECT_EQ(out[0], (Item{fromPan("d2d4"), -8192 + 6}));
}

// A hash move or killer equal to a generated move but for bit 15 would otherwise come
// out twice, since the picker compares whole words.
TEST_F(PickerCase, WordsWithTheTopBitSetAreNoMoves) {
    Hints s;
    s.hash[0] = static_cast<Move>(fromPan("g1f3") | 0x8000);
    s.killer[0] = static_cast<Move>(fromPan("e2e4") | 0x8000);
    const auto out = run(std::string(Board::startFen), s);
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(out[0], (Item{fromPan("d2d4"), -8192 + 6}));
    for (const Item& x : out) EXPECT_EQ(x.move & 0x8000, 0) << toPan(x.move);
}

TEST_F(PickerCase, CaptureThatIsAKillerComesAmongTheCaptures) {
    // Qxd5 loses, Nxe4 and hxg3 win; the killer Nxe4 is not handed out as a killer.
    const std::string fen = "4k3/8/2p5/3r4/4b3/6p1/5N1P/3QK3 w - - 0 1";
    Hints s;
    s.killer[0] = fromPan("f2e4");
    s.killer[1] = fromPan("d1c1");
    s.refutation = fromPan("d1b1");
    const auto out = run(fen, s);
    const auto names = pan(out);
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(names[0], "f2e4");
    EXPECT_EQ(out[0].value, 768 - 2 + 6);
    EXPECT_EQ(names[1], "d1c1");
    EXPECT_EQ(out[1].value, 9);
    EXPECT_EQ(names[2], "d1b1");
    EXPECT_EQ(out[2].value, 8);
    EXPECT_EQ(names[3], "h2g3");
    EXPECT_EQ(out[3].value, 256 - 1 + 3);
    EXPECT_EQ(names.back(), "d1d5");  // the losing capture comes last
    EXPECT_EQ(out.back().value, 1024 - 5 + 6 - 17920);
    EXPECT_EQ(std::count(names.begin(), names.end(), "f2e4"), 1);
}

TEST_F(PickerCase, LosingCaptureWaitsBehindKillersAndQuietMoves) {
    // Sorted Qxd5 (loses), Nxe4, hxg3: out come Nxe4, the killers, the refutation move,
    // hxg3, the quiet moves and Qxd5.
    const std::string fen = "4k3/8/2p5/3r4/4b3/6p1/5N1P/3QK3 w - - 0 1";
    Hints s;
    s.killer[0] = fromPan("d1a4");
    s.killer[1] = fromPan("d1c1");
    s.refutation = fromPan("d1b1");
    const auto names = pan(run(fen, s));
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 5)),
              (std::vector<std::string>{"f2e4", "d1a4", "d1c1", "d1b1", "h2g3"}));
    EXPECT_EQ(names.back(), "d1d5");
}

TEST_F(PickerCase, DoubleCheckCaptureCountsAsGood) {
    // Nxd6 loses the knight to c7xd6 but gives double check.
    auto out = run("4k3/2p5/3p4/8/4N3/8/8/4R1K1 w - - 0 1", Hints{});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], (Item{fromPan("e4d6"), 256 - 2 + 5}));
    // Without the rook behind it the same capture waits until the end.
    out = run("4k3/2p5/3p4/8/4N3/8/8/6K1 w - - 0 1", Hints{});
    EXPECT_EQ(out.back(), (Item{fromPan("e4d6"), 256 - 2 + 5 - 17920}));
}

TEST_F(PickerCase, TacticalOnlyIncludesLosingCapturesWithoutExchangeTest) {
    Hints s;
    s.tacticalOnly = true;
    s.hash[0] = fromPan("d1c1");  // a quiet hash move still comes first
    s.killer[0] = fromPan("d1a4");
    const auto out = run("4k3/8/2p5/3r4/4b3/6p1/5N1P/3QK3 w - - 0 1", s);
    EXPECT_EQ(pan(out), (std::vector<std::string>{"d1c1", "d1d5", "f2e4", "h2g3"}));
    EXPECT_EQ(out[1].value, 1024 - 5 + 6);
}

TEST_F(PickerCase, PinnedPawnPushToTheSeventhIsHandedOutOnce) {
    // e6e7 is tactical: as a killer it is passed over, yet it still comes out once,
    // as a tactical move (a losing one: the rook takes it), also in the tactical-only mode.
    Hints s;
    s.killer[0] = fromPan("e6e7");
    s.refutation = fromPan("e6e7");
    auto names = pan(run("4r1k1/8/4P3/8/8/8/8/4K3 w - - 0 1", s));
    EXPECT_EQ(std::count(names.begin(), names.end(), "e6e7"), 1);
    EXPECT_EQ(names.back(), "e6e7");
    s.tacticalOnly = true;
    names = pan(run("4r1k1/8/4P3/8/8/8/8/4K3 w - - 0 1", s));
    EXPECT_EQ(names, (std::vector<std::string>{"e6e7"}));
}

TEST_F(PickerCase, EvasionsInOrder) {
    // The rook on e2 checks the king on e1; the king, the knight and the bishop can take
    // it, and the king can step to d1 or f1.
    Hints s;
    s.hash[1] = fromPan("e1d1");
    const auto out = run("4k3/8/B7/8/8/8/4r3/4K1N1 w - - 0 1", s);
    std::vector<Item> want = {
        {fromPan("e1d1"), 9999},
        {fromPan("e1e2"), 1024 - 6},
        {fromPan("a6e2"), 1024 - 3},
        {fromPan("g1e2"), 1024 - 2},
        {fromPan("e1f1"), 1},
    };
    // The rook is not defended, so Kxe2 keeps its value; the mover term puts it below
    // the knight's and the bishop's captures.
    std::stable_sort(want.begin(), want.end(), [](const Item& a, const Item& b) { return a.value > b.value; });
    EXPECT_EQ(out, want);
    // In check the tactical-only mode changes nothing: every evasion comes out.
    s.tacticalOnly = true;
    EXPECT_EQ(run("4k3/8/B7/8/8/8/4r3/4K1N1 w - - 0 1", s), want);
}

TEST_F(PickerCase, MatedSideGetsNoMove) {
    Hints s;
    s.hash[0] = fromPan("e1f2");
    const auto out = run("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", s);
    EXPECT_TRUE(out.empty());
}

TEST_F(PickerCase, HistoryScoresQuietMoves) {
    const CPiece pawn = CPiece::whitePawn;
    history.good[pawn][Square::e4] = 3;
    history.bad[pawn][Square::e4] = 1;
    history.good[pawn][Square::d4] = 0;
    history.bad[pawn][Square::d4] = 5;
    const auto out = run(std::string(Board::startFen), Hints{});
    EXPECT_EQ(out.front(), (Item{fromPan("e2e4"), 3 * 16384 / 4 - 16384 + 6}));
    EXPECT_EQ(out.back(), (Item{fromPan("d2d4"), -16384 + 6}));
}

}  // namespace
}  // namespace kovalt
