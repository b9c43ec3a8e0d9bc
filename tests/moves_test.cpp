// Make and unmake, legal move generation, move validation, guess and game-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board_helpers.hpp"
#include "board_positions.hpp"

namespace kovalt {
namespace {

using S = Square;

using testing::legalMoves;
std::unique_ptr<Board> board(std::string_view fen) { return testing::readBoard(fen); }

std::vector<std::string> pan(const std::vector<Move>& moves) {
    std::vector<std::string> text;
    for (const Move m : moves) text.push_back(toPan(m));
    return text;
}

// Everything of a board that make and unmake touch, outside the per-ply records.
struct Snapshot {
    Bitboard piece[7];
    Bitboard color[2];
    CPiece cpiece[64];
    Square xKing[2];
    Color player;
    int ply;
    Board::Stack record;

    explicit Snapshot(const Board& b) : xKing{b.xKing[0], b.xKing[1]}, player(b.player), ply(b.ply), record(b.stack[b.ply]) {
        std::copy(std::begin(b.piece), std::end(b.piece), piece);
        std::copy(std::begin(b.color), std::end(b.color), color);
        std::copy(std::begin(b.cpiece), std::end(b.cpiece), cpiece);
    }
    bool operator==(const Snapshot& o) const {
        return std::equal(piece, piece + 7, o.piece) && std::equal(color, color + 2, o.color) &&
               std::equal(cpiece, cpiece + 64, o.cpiece) && xKing[0] == o.xKing[0] && xKing[1] == o.xKing[1] &&
               player == o.player && ply == o.ply && record.key == o.record.key &&
               record.pawnKey == o.record.pawnKey && record.pins == o.record.pins &&
               record.checkers == o.record.checkers && record.enpassant == o.record.enpassant &&
               record.castling == o.record.castling && record.fifty == o.record.fifty;
    }
};

// The board's invariants and its record against a board read afresh from its own FEN.
void expectConsistent(const Board& b, const std::string& context) {
    const Bitboard all = b.color[0] | b.color[1];
    EXPECT_EQ(b.color[0] & b.color[1], 0u) << context;
    EXPECT_EQ(b.piece[0], ~all) << context;
    Bitboard men = 0;
    for (int p = 1; p < 7; ++p) {
        EXPECT_EQ(men & b.piece[p], 0u) << context;
        men |= b.piece[p];
    }
    EXPECT_EQ(men, all) << context;
    for (int s = 0; s < 64; ++s) {
        const CPiece cp = b.cpiece[s];
        if (cp == CPiece::none) {
            EXPECT_FALSE(all & bit(s)) << context;
        } else {
            EXPECT_TRUE(b.piece[toPiece(cp)] & b.color[toColor(cp)] & bit(s)) << context << " square " << s;
        }
    }
    auto fresh = std::make_unique<Board>();
    fresh->set(b.toFen());
    const Board::Stack& r = b.stack[b.ply];
    const Board::Stack& f = fresh->stack[0];
    EXPECT_EQ(r.key, f.key) << context;
    EXPECT_EQ(r.pawnKey, f.pawnKey) << context;
    EXPECT_EQ(r.pins, f.pins) << context;
    EXPECT_EQ(r.checkers, f.checkers) << context;
    EXPECT_EQ(r.castling, f.castling) << context;
    EXPECT_EQ(r.enpassant, f.enpassant) << context;
    EXPECT_EQ(r.fifty, f.fifty) << context;
    EXPECT_EQ(b.xKing[0], fresh->xKing[0]) << context;
    EXPECT_EQ(b.xKing[1], fresh->xKing[1]) << context;
}

TEST(Generate, StartPositionInFixedOrder) {
    const auto b = board(Board::startFen);
    const std::vector<std::string> expected = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3",
                                               "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
                                               "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    EXPECT_EQ(pan(legalMoves(*b)), expected);
}

TEST(Generate, OrderOfTheGroups) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        // Castling first (king side, then queen side), then the others.
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
         {"e1g1", "e1c1", "a1b1", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "h1f1",
          "h1g1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}},
        // Captures towards the a-file, then towards the h-file, promotions first, queen
        // knight rook bishop; then pushes: last rank, seventh, the rest, double steps.
        {"1n1n3k/2P5/8/8/8/8/P7/K7 w - - 0 1",
         {"c7b8q", "c7b8n", "c7b8r", "c7b8b", "c7d8q", "c7d8n", "c7d8r", "c7d8b", "c7c8q", "c7c8n", "c7c8r",
          "c7c8b", "a2a3", "a2a4", "a1b1", "a1b2"}},
        // En passant comes right after castling, the capturer on the lower file first.
        {"4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1",
         {"d5e6", "f5e6", "d5d6", "f5f6", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}},
        // A pinned pawn moves along its pin only, before the other pawns.
        {"4k3/8/8/8/8/2b5/3P4/4K3 w - - 0 1", {"d2c3", "e1d1", "e1f1", "e1e2", "e1f2"}},
        {"4k3/4r3/8/8/8/8/4P3/4K3 w - - 0 1", {"e2e3", "e2e4", "e1d1", "e1f1", "e1d2", "e1f2"}},
        // Black: captures towards the a-file use -9 and come first; promotion rank 1 first.
        {"4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1",
         {"b2a1q", "b2a1n", "b2a1r", "b2a1b", "b2c1q", "b2c1n", "b2c1r", "b2c1b", "b2b1q", "b2b1n", "b2b1r",
          "b2b1b", "e8d7", "e8e7", "e8f7", "e8d8", "e8f8"}},
    };
    for (const Case& c : cases) EXPECT_EQ(pan(legalMoves(*board(c.fen))), c.moves) << c.fen;
}

TEST(Generate, PinsChecksAndEnPassantEdgeCases) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        // Double check: the king only, and not along the checking rank.
        {"4k3/8/8/8/8/8/4r3/r3K3 w - - 0 1", {"e1e2"}},
        // A rook pinned on its file keeps to it, capture of the pinner included.
        {"4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1", {"e2e3", "e2e4", "e1d1", "e1f1", "e1d2", "e1f2"}},
        // Pinned knight: no move; bishop pinned on a rank: no move.
        {"4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1", {"e1d1", "e1f1", "e1e2", "e1f2"}},
        {"4k3/8/8/8/8/8/8/r2BK3 w - - 0 1", {"e1f1", "e1d2", "e1e2", "e1f2"}},
        // En passant that would empty the king's rank; a capturer pinned on a diagonal.
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", {"b5b6", "a5a4", "a5a6", "a5b6"}},
        {"7k/8/8/8/3pP3/8/8/B6K b - e3 0 1", {"h8g7", "h8h7", "h8g8"}},
        // En passant as an evasion of the pawn that has just moved two squares.
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", {"c5b4", "c5c4", "c5d4", "c5b5", "c5d5", "c5b6", "c5c6", "c5d6", "e4d3"}},
    };
    for (const Case& c : cases) {
        auto moves = pan(legalMoves(*board(c.fen)));
        EXPECT_EQ(moves, c.moves) << c.fen;
    }
}

TEST(Generate, GeneratorsAppendAndWriteOnlyTheMoveHalf) {
    const auto b = board(Board::startFen);
    auto moves = std::make_unique<Moves>();
    b->generateMoves(*moves);
    b->generateMoves(*moves);
    EXPECT_EQ(moves->end, 40u);
    EXPECT_EQ(moves->index, 0u);
    EXPECT_EQ(moves->stage, 0u);
    for (const MoveItem& item : moves->item) EXPECT_EQ(item.value, 0);
}

TEST(Legal, AcceptsExactlyTheGeneratedMovesOfEveryWord) {
    for (const std::string_view fen : testing::variedPositions) {
        auto b = board(fen);
        const auto generated = legalMoves(*b);
        const std::set<Move> legal(generated.begin(), generated.end());
        EXPECT_EQ(legal.size(), generated.size()) << fen << ": a move generated twice";
        for (unsigned w = 0; w < 65536; ++w) {
            const Move m = static_cast<Move>(w);
            EXPECT_EQ(b->isLegal(m), legal.count(m) == 1) << fen << " " << toPan(m) << " word " << w;
        }
    }
}

TEST(Legal, RefusedWords) {
    auto b = board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_FALSE(b->isLegal(0));
    EXPECT_TRUE(b->isLegal(toMove(S::e1, S::g1)));
    EXPECT_FALSE(b->isLegal(toMove(S::e1, S::g1) | 0x8000));
    EXPECT_FALSE(b->isLegal(toMove(S::e8, S::g8)));  // not the side to move
    EXPECT_FALSE(b->isLegal(toMove(S::a1, S::a8) | Piece::queen << 12));
    EXPECT_TRUE(b->isLegal(toMove(S::h1, S::h8)));
    EXPECT_FALSE(b->isLegal(toMove(S::a1, S::h8)));
    // Castling in check, across an attacked square, promotion to a pawn or a king.
    EXPECT_FALSE(board("4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1")->isLegal(toMove(S::e1, S::g1)));
    EXPECT_FALSE(board("4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1")->isLegal(toMove(S::e1, S::g1)));
    EXPECT_TRUE(board("4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1")->isLegal(toMove(S::e1, S::c1)));
    auto p = board("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(p->isLegal(toMove(S::b7, S::b8, Piece::rook)));
    EXPECT_FALSE(p->isLegal(toMove(S::b7, S::b8, Piece::pawn)));
    EXPECT_FALSE(p->isLegal(toMove(S::b7, S::b8, Piece::king)));
    EXPECT_FALSE(p->isLegal(toMove(S::b7, S::b8)));
    // A slider through a man; a capture of the king.
    EXPECT_FALSE(board(Board::startFen)->isLegal(toMove(S::a1, S::a3)));
    EXPECT_FALSE(board("4k3/8/8/8/8/8/8/4KR2 b - - 0 1")->isLegal(toMove(S::e8, S::f8)));
}

TEST(Update, KeysRecordsAndRestoreOverEveryMove) {
    for (const std::string_view fen : testing::variedPositions) {
        auto b = board(fen);
        const Snapshot before(*b);
        for (const Move m : legalMoves(*b)) {
            const std::string context = std::string(fen) + " " + toPan(m);
            b->update(m);
            EXPECT_EQ(b->ply, 1) << context;
            expectConsistent(*b, context);
            // One more layer, to reach records made from updated records.
            for (const Move reply : legalMoves(*b)) {
                b->update(reply);
                expectConsistent(*b, context + " " + toPan(reply));
                b->restore(reply);
            }
            b->restore(m);
            EXPECT_TRUE(Snapshot(*b) == before) << context;
        }
    }
}

// Random games from several positions: every record stays equal to the one computed
// from scratch, isLegal agrees with the generator on random words, and taking the whole
// game back restores the start.
TEST(Update, RandomGamesStayConsistent) {
    std::mt19937 random(12345);
    for (const std::string_view fen : testing::variedPositions) {
        for (int game = 0; game < 3; ++game) {
            auto b = board(fen);
            const Snapshot start(*b);
            std::vector<Move> played;
            for (int n = 0; n < 120; ++n) {
                const auto moves = legalMoves(*b);
                if (moves.empty()) break;
                const std::set<Move> legal(moves.begin(), moves.end());
                for (int i = 0; i < 64; ++i) {
                    const Move w = static_cast<Move>(random() & 0x7fff);
                    ASSERT_EQ(b->isLegal(w), legal.count(w) == 1) << b->toFen() << " " << toPan(w);
                }
                const Move m = moves[random() % moves.size()];
                b->update(m);
                played.push_back(m);
                expectConsistent(*b, std::string(fen) + " after " + std::to_string(played.size()));
                if (::testing::Test::HasFailure()) return;
            }
            for (auto m = played.rbegin(); m != played.rend(); ++m) b->restore(*m);
            EXPECT_TRUE(Snapshot(*b) == start) << fen;
        }
    }
}

TEST(Update, RecordFields) {
    // A double step records the en-passant square only with an enemy pawn beside it.
    auto b = board("4k3/8/8/8/3p4/8/4P1P1/4K3 w - - 5 1");
    b->update(toMove(S::g2, S::g4));
    EXPECT_EQ(b->stack[1].enpassant, S::none);
    EXPECT_EQ(b->stack[1].fifty, 0);
    b->restore(toMove(S::g2, S::g4));
    b->update(toMove(S::e2, S::e4));
    EXPECT_EQ(b->stack[1].enpassant, S::e3);
    // En passant: no victim kind, counter 0, the pawn leaves and comes back.
    b->update(toMove(S::d4, S::e3));
    EXPECT_EQ(b->stack[2].victim, Piece::none);
    EXPECT_EQ(b->stack[2].fifty, 0);
    EXPECT_EQ(b->cpiece[S::e4], CPiece::none);
    EXPECT_EQ(b->count(Piece::pawn, Color::white), 1);
    b->restore(toMove(S::d4, S::e3));
    EXPECT_EQ(b->cpiece[S::e4], CPiece::whitePawn);

    // Capturing a rook on its corner removes that right; a king move removes both.
    auto c = board("r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1");
    c->update(toMove(S::g2, S::a8));
    EXPECT_EQ(c->stack[1].castling, 1 | 2 | 4);
    EXPECT_EQ(c->stack[1].victim, Piece::rook);
    c->update(toMove(S::e8, S::d7));
    EXPECT_EQ(c->stack[2].castling, 1 | 2);
    // Castling moves the rook and counts up the clock.
    c->update(toMove(S::e1, S::g1));
    EXPECT_EQ(c->cpiece[S::f1], CPiece::whiteRook);
    EXPECT_EQ(c->cpiece[S::h1], CPiece::none);
    EXPECT_EQ(c->stack[3].fifty, 2);
    c->restore(toMove(S::e1, S::g1));
    EXPECT_EQ(c->cpiece[S::h1], CPiece::whiteRook);
    EXPECT_EQ(c->xKing[Color::white], S::e1);

    // Promotion with capture.
    auto d = board("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const Move promote = toMove(S::a7, S::b8, Piece::knight);
    d->update(promote);
    EXPECT_EQ(d->stack[1].victim, Piece::knight);
    EXPECT_EQ(d->cpiece[S::b8], CPiece::whiteKnight);
    expectConsistent(*d, "a7b8n");
    d->restore(promote);
    EXPECT_EQ(d->cpiece[S::a7], CPiece::whitePawn);
    EXPECT_EQ(d->cpiece[S::b8], CPiece::blackKnight);
}

TEST(Update, NullMove) {
    auto b = board("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    const Key key = b->key();
    b->update(0);
    EXPECT_EQ(b->player, Color::white);
    EXPECT_EQ(b->stack[1].enpassant, S::none);
    EXPECT_EQ(b->key(), key ^ key::play ^ key::enpassant[S::e3]);
    EXPECT_EQ(b->stack[1].fifty, 1);
    EXPECT_EQ(b->stack[1].castling, b->stack[0].castling);
    EXPECT_EQ(b->pawnKey(), b->stack[0].pawnKey);
    b->restore(0);
    EXPECT_EQ(b->player, Color::black);
    EXPECT_EQ(b->ply, 0);
}

TEST(Update, ListFormsAndHalfmoveSaturation) {
    auto b = board(Board::startFen);
    const std::vector<Move> line = {toMove(S::g1, S::f3), toMove(S::g8, S::f6), toMove(S::f3, S::g1),
                                    toMove(S::f6, S::g8)};
    b->update(line);
    EXPECT_EQ(b->ply, 4);
    EXPECT_EQ(b->key(), b->stack[0].key);
    b->restore(line);
    EXPECT_EQ(b->ply, 0);
    auto c = board("4k3/8/8/8/8/8/8/4K2R w - - 126 80");
    c->update(toMove(S::h1, S::h2));
    c->update(toMove(S::e8, S::e7));
    EXPECT_EQ(c->fifty(), Board::maxFifty);
}

TEST(Update, TheStackRefusesMoveNumber4096) {
    auto b = board(Board::startFen);
    const Move out[2][2] = {{toMove(S::g1, S::f3), toMove(S::f3, S::g1)}, {toMove(S::g8, S::f6), toMove(S::f6, S::g8)}};
    int made = 0;
    while (!b->isFull()) {
        b->update(out[made % 2][(made / 2) % 2]);
        ++made;
    }
    EXPECT_EQ(made, Board::stackSize - 1);
    const Snapshot full(*b);
    EXPECT_THROW(b->update(toMove(S::b1, S::c3)), std::length_error);
    EXPECT_THROW(b->update(0), std::length_error);
    EXPECT_TRUE(Snapshot(*b) == full);
    b->restore(out[(made - 1) % 2][((made - 1) / 2) % 2]);
    EXPECT_NO_THROW(b->update(toMove(S::b1, S::c3)));
}

TEST(Guess, Candidates) {
    auto b = board("4k3/8/8/8/8/8/5P2/1N2K1N1 w - - 0 1");
    EXPECT_EQ(b->guess(Piece::knight, S::d2, -1, -1, Piece::none, false), toMove(S::b1, S::d2));
    EXPECT_EQ(b->guess(Piece::knight, S::f3, -1, -1, Piece::none, false), toMove(S::g1, S::f3));
    EXPECT_EQ(b->guess(Piece::pawn, S::f3, 6, 0, Piece::none, false), 0);
    EXPECT_EQ(b->guess(Piece::pawn, S::f3, -1, -1, Piece::none, false), toMove(S::f2, S::f3));
    EXPECT_EQ(b->guess(Piece::pawn, S::f4, -1, -1, Piece::none, false), toMove(S::f2, S::f4));
    EXPECT_EQ(b->guess(Piece::pawn, S::a1, -1, -1, Piece::none, false), 0);
    // Two knights reach c3: the lower one unless pinned, or the one the hint names.
    auto c = board("4k3/8/8/8/8/8/8/1N1NK3 w - - 0 1");
    EXPECT_EQ(c->guess(Piece::knight, S::c3, -1, -1, Piece::none, false), toMove(S::b1, S::c3));
    EXPECT_EQ(c->guess(Piece::knight, S::c3, 3, -1, Piece::none, false), toMove(S::d1, S::c3));
    // Asked for, the second candidate is told; a pinned one is none.
    Move other = 1;
    EXPECT_EQ(c->guess(Piece::knight, S::c3, -1, -1, Piece::none, false, &other), toMove(S::b1, S::c3));
    EXPECT_EQ(other, toMove(S::d1, S::c3));
    EXPECT_EQ(c->guess(Piece::knight, S::c3, 3, -1, Piece::none, false, &other), toMove(S::d1, S::c3));
    EXPECT_EQ(other, 0);
    auto d = board("4k3/8/8/8/8/8/4N3/rN2K3 w - - 0 1");
    EXPECT_EQ(d->guess(Piece::knight, S::c3, -1, -1, Piece::none, false), toMove(S::e2, S::c3));
    EXPECT_EQ(d->guess(Piece::knight, S::c3, -1, -1, Piece::none, false, &other), toMove(S::e2, S::c3));
    EXPECT_EQ(other, 0);
}

TEST(GameOver, Results) {
    auto b = board(Board::startFen);
    EXPECT_EQ(b->isGameOver(), Result::game);
    for (const Move m : {toMove(S::f2, S::f3), toMove(S::e7, S::e5), toMove(S::g2, S::g4), toMove(S::d8, S::h4)})
        b->update(m);
    EXPECT_EQ(b->isGameOver(), Result::blackWin);
    EXPECT_EQ(board("k7/8/1Q6/8/8/8/8/7K b - - 0 1")->isGameOver(), Result::stalemate);
    EXPECT_EQ(board("k7/8/8/8/8/8/8/1R5K w - - 100 80")->isGameOver(), Result::fifty);
    EXPECT_EQ(board("k6R/8/1K6/8/8/8/8/8 b - - 0 1")->isGameOver(), Result::whiteWin);
}

}  // namespace
}  // namespace kovalt
