// The position's simple operations: clear, dup, mirror, keys, count and the draw rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.hpp"

namespace kovalt {
namespace {

// Reads the FEN and requires only its piece-placement field, up to the first blank, to read back
// unchanged; a text with no blank makes find give npos, so the whole string is compared.
std::unique_ptr<Board> board(const std::string& fen) {
    auto b = std::make_unique<Board>();
    b->set(fen);
    EXPECT_EQ(b->toFen().substr(0, fen.find(' ')), fen.substr(0, fen.find(' '))) << fen;
    return b;
}

// The key formula written out independently of the board's own helpers.
Key formulaKey(const Board& b) {
    // XORs the side key with the castling and en-passant keys of the current record, stack[ply],
    // then one key per square; empty squares add the entry for CPiece::none, so matching needs the
    // board to fold those in the same way.
    Key k = key::color[b.player] ^ key::castling[b.stack[b.ply].castling] ^
            key::enpassant[b.stack[b.ply].enpassant];
    for (int s = 0; s < 64; ++s) k ^= key::square[b.cpiece[s]][s];
    return k;
}

// Only pawns and kings of both colours go in, so a king move changes the pawn key as well as any
// pawn move.
PawnKey formulaPawnKey(const Board& b) {
    PawnKey k = 0;
    for (int s = 0; s < 64; ++s) {
        const Piece p = toPiece(b.cpiece[s]);
        if (p == Piece::pawn || p == Piece::king) k ^= key::square[b.cpiece[s]][s];
    }
    return k;
}

// Checks the invariants that tie the bitboards, the mailbox and the king squares.
void expectConsistent(const Board& b) {
    // The colour sets never overlap, the kinds 1 to 6 are disjoint and together cover the occupied
    // squares, and piece[0] is exactly the empty squares.
    EXPECT_EQ(b.color[Color::white] & b.color[Color::black], 0u);
    Bitboard all = 0;
    for (int p = 1; p < 7; ++p) {
        EXPECT_EQ(all & b.piece[p], 0u);
        all |= b.piece[p];
    }
    EXPECT_EQ(all, b.color[Color::white] | b.color[Color::black]);
    EXPECT_EQ(b.piece[0], ~all);
    for (int s = 0; s < 64; ++s) {
        const CPiece cp = b.cpiece[s];
        if (cp == CPiece::none) {
            EXPECT_FALSE(all & bit(s));
        } else {
            EXPECT_TRUE(b.piece[toPiece(cp)] & b.color[toColor(cp)] & bit(s)) << s;
        }
    }
    // Each side's king square must hold that side's king; cpiece is indexed by xKing, so this
    // suits only positions with both kings.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(b.cpiece[b.xKing[c]], toCPiece(Piece::king, Color(c)));
}

TEST(Types, ManAndSquareHelpers) {
    EXPECT_EQ(toPiece(CPiece::blackQueen), Piece::queen);
    EXPECT_EQ(toCPiece(Piece::knight, Color::black), CPiece::blackKnight);
    EXPECT_EQ(toColor(CPiece::none), 3);
    EXPECT_EQ(toColor(CPiece::whiteKing), Color::white);
    EXPECT_EQ(toColor(CPiece::blackPawn), Color::black);
    EXPECT_EQ(opponent(CPiece::whiteRook), CPiece::blackRook);
    EXPECT_EQ(opponent(CPiece::blackRook), CPiece::whiteRook);
    EXPECT_EQ(squareName(Square::e3), "e3");
    EXPECT_EQ(squareName(Square::h8), "h8");
    EXPECT_EQ(squareName(Square::size), "size");
    EXPECT_EQ(squareName(Square::none), "none");
    EXPECT_EQ(mirrorSquare(Square::e2), Square::e7);
    const Move m = toMove(Square::e7, Square::e8, Piece::queen);
    EXPECT_EQ(moveFrom(m), Square::e7);
    EXPECT_EQ(moveTo(m), Square::e8);
    EXPECT_EQ(movePromotion(m), Piece::queen);
    // The move packs from in bits 0 to 5, to in bits 6 to 11 and the promotion kind from bit 12:
    // e7 52, e8 60 and queen 5 give 52 + 3840 + 20480 = 24372.
    EXPECT_EQ(m, 52 | 60 << 6 | 5 << 12);
}

TEST(Board, StartPosition) {
    auto b = std::make_unique<Board>();
    EXPECT_EQ(b->count(Piece::pawn, Color::white), 8);
    EXPECT_EQ(b->count(CPiece::blackKing), 1);
    EXPECT_EQ(b->count(CPiece::whiteKnight), 2);
    EXPECT_EQ(b->count(CPiece::blackPawn), 8);
    EXPECT_EQ(b->count(CPiece::none), 0);
    EXPECT_EQ((*b)[Square::d1], CPiece::whiteQueen);
    EXPECT_EQ(b->isDraw(), Result::game);
    EXPECT_FALSE(b->inCheck());
    EXPECT_EQ(b->pins(), 0u);
    EXPECT_EQ(b->key(), formulaKey(*b));
    EXPECT_EQ(b->pawnKey(), formulaPawnKey(*b));
    expectConsistent(*b);
}

TEST(Board, ClearKeepsThePlyOffset) {
    auto b = board("4k3/8/8/8/8/8/8/4K3 b - - 3 20");
    // Black to move at move 20 gives (20 - 1) * 2 + 1 = 39 plies before this position.
    EXPECT_EQ(b->plyOffset, 39);
    b->stack[5].fifty = 9;
    // clear resets only record 0 and the ply, keeping plyOffset and the later records as they
    // were, as stack[5] shows.
    b->clear();
    EXPECT_EQ(b->plyOffset, 39);
    // After clear, piece[0], the empty-square set, is 0 too, so a position built by hand must fill
    // it in itself.
    EXPECT_EQ(b->piece[0], 0u);
    EXPECT_EQ(b->color[Color::white] | b->color[Color::black], 0u);
    EXPECT_EQ(b->xKing[Color::white], Square::none);
    EXPECT_EQ(b->xKing[Color::black], Square::none);
    EXPECT_EQ(b->player, Color::white);
    EXPECT_EQ(b->ply, 0);
    EXPECT_EQ(b->stack[0].fifty, 0);
    EXPECT_EQ(b->stack[0].enpassant, Square::none);
    EXPECT_EQ(b->stack[5].fifty, 9);
}

TEST(Board, DupCopiesEverythingAndSharesNothing) {
    auto b = board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    b->ply = 3;
    b->stack[2].key = 77;
    // Record 3 copies record 0 so that the board at ply 3 still has a full record behind its text.
    b->stack[3] = b->stack[0];
    auto copy = b->dup();
    EXPECT_EQ(copy->ply, 3);
    EXPECT_EQ(copy->stack[2].key, 77u);
    EXPECT_EQ(copy->toFen(), b->toFen());
    // Writes through the copy must leave the original's mailbox and records unchanged: dup shares
    // no storage with its source.
    copy->cpiece[0] = CPiece::none;
    copy->stack[2].key = 1;
    EXPECT_EQ(b->cpiece[0], CPiece::whiteRook);
    EXPECT_EQ(b->stack[2].key, 77u);
}

TEST(Mirror, StartPositionGivesBlackToMoveWithTheSameKeys) {
    auto b = std::make_unique<Board>();
    // Mirroring flips the ranks and swaps colours and side to move; from the start that gives the
    // same men with black to move, with keys equal to a board read from that text.
    b->mirror();
    EXPECT_EQ(b->toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    auto expected = board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(b->key(), expected->key());
    EXPECT_EQ(b->pawnKey(), expected->pawnKey());
    expectConsistent(*b);
}

TEST(Mirror, FlipsMenSquaresRightsEnpassantAndRecords) {
    auto b = board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w Kq - 0 1");
    b->mirror();
    // The rights Kq become Qk: white's king side turns into black's, black's queen side into
    // white's.
    EXPECT_EQ(b->toFen(), "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b Qk - 0 1");
    auto expected =
        board("r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b Qk - 0 1");
    EXPECT_EQ(b->key(), expected->key());
    EXPECT_EQ(b->pawnKey(), expected->pawnKey());
    EXPECT_EQ(b->pins(), expected->pins());
    EXPECT_EQ(b->stack[0].checkers, expected->stack[0].checkers);
    expectConsistent(*b);

    auto e = board("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    e->mirror();
    EXPECT_EQ(e->toFen(), "rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3");
    auto f = board("rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3");
    EXPECT_EQ(e->key(), f->key());

    // Pins and checkers of the side to move turn with the board.
    auto p = board("4k3/8/8/8/1b6/8/3P4/4K2r w - - 0 1");
    EXPECT_EQ(p->pins(), bit(Square::d2));
    EXPECT_EQ(p->stack[0].checkers, bit(Square::h1));
    p->mirror();
    EXPECT_EQ(p->pins(), bit(Square::d7));
    EXPECT_EQ(p->stack[0].checkers, bit(Square::h8));
    expectConsistent(*p);
}

TEST(Mirror, TwiceGivesBackThePosition) {
    auto b = board("r1bqk2r/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQkq - 3 7");
    const std::string fen = b->toFen();
    const Key k = b->key();
    b->mirror();
    EXPECT_NE(b->key(), k);
    b->mirror();
    EXPECT_EQ(b->toFen(), fen);
    EXPECT_EQ(b->key(), k);
}

TEST(Mirror, ASideWithoutAKingKeepsHavingNone) {
    auto b = std::make_unique<Board>();
    // Only a white king is placed; black's king square starts as none and must come out as white's
    // after the mirror.
    b->clear();
    b->cpiece[Square::e1] = CPiece::whiteKing;
    b->piece[Piece::king] = bit(Square::e1);
    b->color[Color::white] = bit(Square::e1);
    b->piece[0] = ~bit(Square::e1);
    b->xKing[Color::white] = Square::e1;
    b->mirror();
    EXPECT_EQ(b->xKing[Color::black], Square::e8);
    EXPECT_EQ(b->xKing[Color::white], Square::none);
    EXPECT_EQ(b->cpiece[Square::e8], CPiece::blackKing);
}

// A side checkmated is mated whatever its count; any other position at 100 half
// moves or more is a fifty-move draw, and both questions agree on it.
TEST(Draw, FiftyMoveRuleAndCheckmate) {
    const struct {
        const char* fen;
        Result draw, over;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", Result::game, Result::game},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", Result::fifty, Result::fifty},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 127 80", Result::fifty, Result::fifty},
        {"R6k/8/6K1/8/8/8/8/8 b - - 100 80", Result::game, Result::whiteWin},   // mated
        {"R6k/8/6K1/8/8/8/8/8 b - - 127 80", Result::game, Result::whiteWin},   // mated
        {"r6K/8/6k1/8/8/8/8/8 w - - 100 80", Result::game, Result::blackWin},   // mated
        {"R6k/8/8/6K1/8/8/8/8 b - - 100 80", Result::fifty, Result::fifty},     // in check, Kg7
        {"k7/8/1Q6/8/8/8/8/7K b - - 100 80", Result::fifty, Result::stalemate},
    };
    // At 100 half moves a stalemate still reads as fifty to isDraw while isGameOver names the
    // stalemate; a side in check with a reply, Kg7, is drawn by the count.
    for (const auto& c : cases) {
        const auto b = board(c.fen);
        EXPECT_EQ(b->isDraw(), c.draw) << c.fen;
        EXPECT_EQ(b->isGameOver(), c.over) << c.fen;
    }
}

TEST(Draw, InsufficientMaterial) {
    const struct {
        const char* fen;
        Result result;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", Result::insufficientMaterial},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", Result::insufficientMaterial},
        {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", Result::insufficientMaterial},
        {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", Result::insufficientMaterial},
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", Result::game},
        {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", Result::game},   // f1 light, f8 dark
        {"4k1b1/8/8/8/8/8/8/4KB2 w - - 0 1", Result::game},  // both light
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", Result::game},  // c1 dark, f1 light
        {"4k3/8/8/8/8/8/8/2B1K1B1 w - - 0 1", Result::insufficientMaterial},  // c1, g1 dark
        {"4k3/8/8/8/8/4B3/8/2B1K3 w - - 0 1", Result::insufficientMaterial},  // c1, e3 dark
        {"2b1k1b1/8/8/8/8/8/8/4K3 w - - 0 1", Result::insufficientMaterial},
        {"4k3/8/8/8/8/8/8/3BKN2 w - - 0 1", Result::game},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", Result::game},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", Result::game},
        {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", Result::game},
    };
    // The cases show the rule: a lone knight, or bishops of one side all on one square colour,
    // cannot mate; bishops of both sides, two knights, bishop and knight, a pawn, rook or queen
    // keep the game going.
    for (const auto& c : cases) EXPECT_EQ(board(c.fen)->isDraw(), c.result) << c.fen;
}

// Repetition is read from the records' keys: fill them as a game would have.
TEST(Draw, RepetitionNeedsAThirdOccurrenceWithinTheFiftyWindow) {
    // Records are written directly, without moves: record i copies record 0, counts i half moves,
    // and repeats the start key on plies 4 and 8.
    auto b = board("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const Key same = b->key();
    for (int i = 1; i <= 8; ++i) {
        b->stack[i] = b->stack[0];
        b->stack[i].fifty = int8_t(i);
        // Other plies get keys that differ from the start in the upper 32 bits, 1000 + i * 2^32,
        // so they never count as repeats.
        b->stack[i].key = i % 4 == 0 ? same : 1000 + Key(i) * 0x100000000;
    }
    b->ply = 4;
    EXPECT_EQ(b->isDraw(), Result::game);  // second occurrence only
    b->ply = 8;
    // Plies 0, 4 and 8 hold the same key: the third occurrence.
    EXPECT_EQ(b->isDraw(), Result::repetition);
    // The window ends at ply - fifty: the occurrence at ply 0 lies before the last
    // capture or pawn move.
    b->stack[8].fifty = 7;
    // With fifty 7 the window reaches back only to ply 8 - 7 = 1, leaving plies 4 and 8.
    EXPECT_EQ(b->isDraw(), Result::game);
    b->stack[8].fifty = 8;
    EXPECT_EQ(b->isDraw(), Result::repetition);
    // Only the upper halves of the keys are compared.
    b->stack[4].key ^= 0xFFFF;
    EXPECT_EQ(b->isDraw(), Result::repetition);
    // Bit 40 lies in the upper half, so ply 4 no longer matches and only two occurrences remain.
    b->stack[4].key ^= Key(1) << 40;
    EXPECT_EQ(b->isDraw(), Result::game);
}

TEST(Draw, RepetitionComesBeforeTheFiftyMoveRule) {
    auto b = board("4k3/8/8/8/8/8/8/R3K3 w - - 100 80");
    for (int i = 1; i <= 8; ++i) {
        b->stack[i] = b->stack[0];
        b->stack[i].fifty = int8_t(100 + i);
        if (i % 4) b->stack[i].key ^= Key(i) << 40;
    }
    b->ply = 8;
    // Three occurrences at plies 0, 4 and 8: repetition is reported although the count, at 108,
    // would draw too.
    EXPECT_EQ(b->isDraw(), Result::repetition);
    b->ply = 4;
    EXPECT_EQ(b->isDraw(), Result::fifty);
}

}  // namespace
}  // namespace kovalt
