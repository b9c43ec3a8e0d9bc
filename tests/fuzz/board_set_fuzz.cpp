// Board::set takes any bytes: it either reads a position or reports a bad FEN and keeps
// the start position, and never throws. Whatever happens the board is sound
// afterwards, and what it holds can be written and read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "board/board.hpp"
#include "board/move.hpp"

using namespace kovalt;

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stdout, "broken: %s\n", what);
        std::fflush(stdout);
        std::abort();
    }
}

void checkSound(const Board& b) {
    require(b.ply == 0, "ply");
    require((b.color[Color::white] & b.color[Color::black]) == 0, "colours overlap");
    Bitboard all = 0;
    for (int p = 1; p < 7; ++p) {
        require((all & b.piece[p]) == 0, "kinds overlap");
        all |= b.piece[p];
    }
    require(all == (b.color[Color::white] | b.color[Color::black]), "kinds and colours");
    require(b.piece[0] == ~all, "empty squares");
    for (int s = 0; s < 64; ++s) {
        const CPiece cp = b.cpiece[s];
        require(cp <= CPiece::blackKing, "mailbox value");
        if (cp == CPiece::none) require(!(all & bit(s)), "mailbox empty");
        else require((b.piece[toPiece(cp)] & b.color[toColor(cp)] & bit(s)) != 0, "mailbox man");
    }
    for (int c = 0; c < 2; ++c) {
        require(b.xKing[c] < 64, "king square");
        require(b.cpiece[b.xKing[c]] == toCPiece(Piece::king, Color(c)), "king on its square");
        require(b.count(Piece::king, Color(c)) == 1, "one king");
    }
    const Color p = b.player, e = opponent(p);
    require(p <= Color::black, "side");
    require(!b.isSquareAttacked(b.xKing[e], p, b.color[p], b.occupancy()), "enemy king attacked");
    const Board::Stack& s = b.stack[0];
    require(s.key == b.computeKey() && s.pawnKey == b.computePawnKey(), "keys");
    Bitboard checkers = 0, pins = 0;
    b.setPinsCheckers(checkers, pins);
    require(checkers == s.checkers && pins == s.pins, "pins and checkers");
    require(s.castling < 16, "castling");
    require(s.fifty >= 0 && s.fifty <= Board::maxFifty, "fifty");
    if (s.enpassant != Square::none) {
        // Only a double step just made leaves the square: on the mover's sixth rank,
        // with the pawn in front of it, the square and the one it came from empty.
        require(s.enpassant < 64, "en-passant square");
        require(rank(s.enpassant) == (p == Color::white ? 5 : 2), "en-passant rank");
        const int ahead = p == Color::white ? 8 : -8;
        require(b.cpiece[s.enpassant] == CPiece::none && b.cpiece[s.enpassant + ahead] == CPiece::none,
                "en-passant squares empty");
        require(b.cpiece[s.enpassant - ahead] == toCPiece(Piece::pawn, e), "en-passant victim");
    }
    (void)b.isDraw();
    (void)b.toString();
}

// Every position set can be played: each legal move is made and taken back with
// consistent keys and an exact check count, and a short perft runs through.
void play(Board& b) {
    const std::string fen = b.toFen();
    const Key key = b.key();
    Moves moves;
    if (b.inCheck()) b.generateEvasions(moves);
    else b.generateMoves(moves);
    require(moves.end <= Moves::capacity, "move list");
    for (uint64_t i = 0; i < moves.end; ++i) {
        const Move m = moves.item[i].move;
        require(b.isLegal(m), "generated move is legal");
        const int checks = b.giveCheck(m);
        b.update(m);
        require(b.key() == b.computeKey() && b.pawnKey() == b.computePawnKey(), "keys after move");
        require(checks == std::popcount(b.stack[b.ply].checkers), "check count");
        b.restore(m);
    }
    require(b.toFen() == fen && b.key() == key, "restore");
    (void)b.isGameOver();
    (void)b.perft(2, true, false);
    require(b.toFen() == fen, "perft leaves the position");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader reports every bad text on standard error; keep those reports out of
    // the fuzzer's log. The sanitizers and the fuzzer write to their own handles.
    if (std::FILE* sink = std::fopen("/dev/null", "w")) stderr = sink;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto board = std::make_unique<Board>();
    static auto again = std::make_unique<Board>();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Board::FenRead read = board->read(text);
    require(!read.refused || board->toFen() == Board::startFen, "a refused text leaves the start position");
    checkSound(*board);

    // Everything but the move number reads back the same; a move number below 1 with
    // black to move is written one higher, as the writer divides truncating toward zero.
    const std::string fen = board->toFen();
    again->set(fen);
    checkSound(*again);
    const std::string back = again->toFen();
    require(back.substr(0, back.rfind(' ')) == fen.substr(0, fen.rfind(' ')), "round trip");
    require(board->plyOffset < 0 || back == fen, "round trip of the move number");
    require(again->key() == board->key(), "round trip key");
    play(*board);
    return 0;
}
