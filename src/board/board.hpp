#pragma once
// The chess position: bitboards, mailbox, side to move, king squares and a stack of
// per-ply records, with the read-only start-up tables every part of the engine reads.
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "board/types.hpp"
#include "util/util.hpp"

namespace kovalt {

struct Moves;
struct TranspositionTable;

// Zobrist key tables, filled at compile time (constant initialisation), so they hold
// their values before any code runs, whatever the order of static initialisers.
// The keys are drawn from MT19937 seeded with 19937: Key square[1..12][a1..h8], then
// castling[1..15], enpassant[a3..h3, a6..h6], color[white], color[black].
namespace key {
extern const std::array<std::array<Key, 64>, 13> square;  // by CPiece and Square; row 0 zero
extern const std::array<Key, 16> castling;                // by Castling set; entry 0 zero
extern const std::array<Key, 66> enpassant;               // by Square incl. size and none
extern const std::array<Key, 2> color;                    // by Color of the side to move
extern const Key play;                                    // color[white] ^ color[black]
}  // namespace key

// Compile-time selector of the move generators: all legal moves, or only the tactical
// part (the moves isTactical accepts) or only the quiet part, as the move picker asks
// for them one after the other.
enum class Generate : int { all = 0, tactical = 1, quiet = 2 };

class Board final {
public:
    // Per-square masks, one record per square.
    struct Mask {
        Bitboard bit;               // the square itself
        Bitboard diagonal;          // its a1-h8 diagonal, the square excluded
        Bitboard antidiagonal;      // its a8-h1 diagonal, the square excluded
        Bitboard file;              // its file, the square excluded
        Bitboard pawnAttack[2];     // by Color: squares a pawn on it attacks
        Bitboard push[2];           // by Color: the square one rank ahead
        Bitboard openFile[2];       // by Color: own file strictly ahead, ranks 2-7
        Bitboard passedPawn[2];     // by Color: adjacent files strictly ahead, ranks 2-7
        Bitboard support[2];        // by Color: adjacent files strictly behind, ranks 2-7
        Bitboard isolatedPawn;      // adjacent files, ranks 2-7 (and rank-1 neighbours)
        Bitboard enpassant;         // rank 4/5 only: the left and right neighbours
        Bitboard knight;            // knight moves
        Bitboard king;              // king steps
        Bitboard between[64];       // by Square: squares strictly between, on one line
        uint8_t direction[64];      // by Square: 1 rank, 8 file, 9 diagonal, 7 antidiagonal
        Castling castling;          // rights that survive a move from or to the square
    };

    // One per-ply record. A fresh record is all zero except enpassant = none.
    struct Stack {
        Bitboard pins = 0;                  // men of the side to move pinned to its king
        Bitboard checkers = 0;              // enemy men giving check
        Key key = 0;                        // key of the position
        PawnKey pawnKey = 0;                // key of its pawns and kings
        Square enpassant = Square::none;    // en-passant target square, none when none
        Piece victim = Piece::none;         // kind captured by the move leading here
        int8_t fifty = 0;                   // half moves since capture or pawn move;
                                            // saturates at 127 (see maxFifty)
        Castling castling = 0;              // castling rights still held
    };

    // --- class constants -----------------------------------------------------------
    static constexpr int stackSize = 4096;  // records: at most 4095 moves on top of a set
    // The halfmove counter is a signed byte: every writer stops it here instead of
    // letting it wrap.
    static constexpr int maxFifty = 127;
    // Half moves without a capture or pawn move from which a position that is not
    // checkmate counts as a fifty-move draw.
    static constexpr int fiftyMoveLimit = 100;
    // A move number read from a text is held within +-maxMoveNumber, so that the game
    // ply and the move number written back never overflow.
    static constexpr int64_t maxMoveNumber = 1'000'000'000;
    static constexpr Castling kingside[2] = {1, 4};   // by Color
    static constexpr Castling queenside[2] = {2, 8};  // by Color
    static constexpr int seeValue[7] = {0, 1, 3, 3, 5, 9, 300};  // by Piece, pawn units
    static constexpr std::string_view startFen =
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

    // Start-up tables (constant-initialised, read-only).
    static const std::array<Mask, 64> mask;                  // by Square
    static const std::array<uint8_t, 512> ranks;             // rank attacks: occupancy * 8 + file
    static const std::array<std::array<bool, 4096>, 7> legal;  // by Piece, move & 0xFFF

    // --- fields --------------------------------------------------------------------
    Bitboard piece[7] = {};   // by Piece; entry 0 holds the EMPTY squares
    Bitboard color[2] = {};   // by Color
    CPiece cpiece[64] = {};   // mailbox, by Square
    Stack stack[stackSize];   // per-ply records; the current one is stack[ply]
    Square xKing[2] = {Square::none, Square::none};  // king squares by Color
    Color player = Color::white;  // side to move
    int ply = 0;              // index of the current record
    int plyOffset = 0;        // game ply of record 0

    // --- construction --------------------------------------------------------------
    Board();                              // the start position
    Board(const Board&) = default;        // copies every record, whatever ply is
    Board& operator=(const Board&) = default;

    std::string toString() const;         // the board diagram (UTF-8, eleven lines)
    void clear();
    void mirror();
    // Reads a position (FEN words, then anything). A bad text is reported on standard
    // error ("error Bad FEN! " + reason, the text, a caret line) and leaves the start
    // position. Besides the malformed texts it refuses what the engine cannot play:
    // "missing king", "more than one king of a colour", "side not to move in check" and
    // "impossible enpassant" (an en-passant square that no double step can have left:
    // not on the side to move's sixth rank, not empty, the square the pawn came from
    // not empty, or no enemy pawn in front of it). Such a text is refused whole.
    // The halfmove clock is read when it is numeric text: digits only, a value above
    // maxFifty kept as maxFifty; the move number likewise as signed digits, bounded to
    // +-1e9. Other numeric text there (a sign on the clock, a fraction, an exponent) is
    // refused as "bad halfmove clock" or "bad move number". Any bytes are taken: bytes
    // that are not UTF-8 are part of the word they stand in. Never throws.
    Board& set(std::string_view text);
    // What the reader made of a text beyond the position itself.
    struct FenRead {
        const char* refused = nullptr;  // reason of a bad text (reported, start position left)
        bool clockHeld = false;         // a halfmove clock above maxFifty was held there
        bool moveNumberHeld = false;    // a move number beyond +-1e9 was held there
        // The text reads, but no game reaches the position it describes (a king too
        // many or missing, the side not to move in check): refused all the same.
        bool unreachable = false;
    };
    // set's work, telling the caller what it refused or held at a limit.
    FenRead read(std::string_view text);
    std::unique_ptr<Board> dup() const;
    template <LongFormat F = LongFormat::on>
    std::string toFen() const;

    // --- square access and simple views --------------------------------------------
    CPiece& operator[](Square s) { return cpiece[s]; }
    CPiece operator[](Square s) const { return cpiece[s]; }
    bool inCheck() const { return stack[ply].checkers != 0; }
    Bitboard pins() const { return stack[ply].pins; }
    Bitboard pins(Color c) const;
    void setPinsCheckers(Bitboard& checkers, Bitboard& pins) const;
    int fifty() const { return stack[ply].fifty; }
    Key key() const { return stack[ply].key; }
    PawnKey pawnKey() const { return stack[ply].pawnKey; }
    // The draw the rules give this position (repetition, fifty moves, material), or
    // game; a side checkmated is never drawn by the fifty-move count.
    Result isDraw() const;
    // Every end of the game, a mate and a stalemate included; game while it goes on.
    Result isGameOver() const;
    int giveCheck(Move m) const;
    bool isEnpassant(Move m) const;
    // Whether e can be the en-passant square with `mover` to move: only just after an
    // enemy pawn's double step, so on the mover's sixth rank with that pawn in front of
    // it, and both e and the square the pawn came from empty. The FEN reader refuses
    // any other square and the generators never capture onto one.
    bool enpassantPossible(Square e, Color mover) const {
        if (e >= Square::size || rank(e) != (mover == Color::white ? 5 : 2)) return false;
        const int ahead = mover == Color::white ? 8 : -8;
        return cpiece[e] == CPiece::none && cpiece[e + ahead] == CPiece::none &&
               cpiece[e - ahead] == toCPiece(Piece::pawn, opponent(mover));
    }
    bool isTactical(Move m) const;
    int count(Piece p, Color c) const { return std::popcount(piece[p] & color[c]); }
    // The colour index (cp + 1) & 1 keeps the empty square (0) inside the array: it
    // counts piece[0] & color[black], which is always empty.
    int count(CPiece cp) const { return std::popcount(piece[toPiece(cp)] & color[(cp + 1) & 1]); }
    Bitboard occupancy() const { return ~piece[0]; }
    // The keys of the current position computed from scratch (set and mirror use them;
    // update keeps the record's keys incrementally equal to these).
    Key computeKey() const;
    PawnKey computePawnKey() const;

    // --- make and unmake -----------------------------------------------------------
    // Makes a legal move of the side to move, or the null move 0. The record stack
    // holds 4095 moves on top of a set position: a move that would need a 4097th record
    // (ply == stackSize - 1) is refused by throwing std::length_error, with the board
    // left as it was. Callers that take moves from outside check isFull() first.
    void update(Move m, const TranspositionTable* table = nullptr);
    void restore(Move m);                               // undoes the move last made
    void update(std::span<const Move> moves);           // each move in order
    void update(std::span<const std::atomic<Move>> moves);  // a list other threads share
    void restore(std::span<const Move> moves);          // last move first
    bool isFull() const { return ply >= stackSize - 1; }

    // --- generation and validation -------------------------------------------------
    template <Generate G = Generate::all>
    void generateMoves(Moves& moves) const;  // side not in check
    template <Generate G = Generate::all>
    void generateWhitePawnMoves(Moves& moves, Bitboard pawns, Bitboard captureTargets,
                                Bitboard pushTargets) const;
    template <Generate G = Generate::all>
    void generateBlackPawnMoves(Moves& moves, Bitboard pawns, Bitboard captureTargets,
                                Bitboard pushTargets) const;
    void generateEvasions(Moves& moves) const;  // side in check
    bool checkOwnKing(Move m) const;
    bool isLegal(Move m) const;
    // The move of a SAN text: hints are 0..7 or -1 when the text gives none. Among
    // several candidates the one on the lowest square is taken; when `other` is given it
    // is set to a second candidate, or 0 when there is none, so that a reader can tell a
    // text that fits two moves.
    Move guess(Piece kind, Square to, int fileHint, int rankHint, Piece promotion,
               bool capture, Move* other = nullptr) const;

    // --- exchange evaluation -------------------------------------------------------
    Piece nextAttacker(Bitboard (&sets)[2], Square t, Color c, Piece (&stage)[2],
                       int& value) const;
    int see(Move m) const;

    // --- perft ---------------------------------------------------------------------
    uint64_t perft(int depth, bool bulk, bool div);

    // --- attacks -------------------------------------------------------------------
    bool isSquareAttacked(Square s, Color c, Bitboard attackers, Bitboard occupancy) const;
    // Squares a man of that kind and colour on s attacks (the colour matters for pawns).
    static Bitboard coverage(Piece kind, Square s, Bitboard occupancy, Color c);

    // Sliding attacks for an occupancy: each set runs from s (excluded) outwards in both
    // directions up to and including the first occupied square.
    static Bitboard lineAttack(Square s, Bitboard occupancy, Bitboard line) {
        // Hyperbola quintessence: the ray above s by subtraction, the ray below by the
        // same subtraction on the byte-swapped (vertically mirrored) board.
        const Bitboard o = occupancy & line;
        const Bitboard b = bit(s);
        return line & ((o - b) ^ byteswap(byteswap(o) - byteswap(b)));
    }
    static Bitboard diagonalAttack(Square s, Bitboard occupancy) {
        return lineAttack(s, occupancy, mask[s].diagonal);
    }
    static Bitboard antidiagonalAttack(Square s, Bitboard occupancy) {
        return lineAttack(s, occupancy, mask[s].antidiagonal);
    }
    static Bitboard fileAttack(Square s, Bitboard occupancy) {
        return lineAttack(s, occupancy, mask[s].file);
    }
    static Bitboard rankAttack(Square s, Bitboard occupancy) {
        const int r8 = s & 56;
        return Bitboard(ranks[((occupancy >> r8 >> 1) & 63) * 8 + (s & 7)]) << r8;
    }
    static Bitboard bishopAttack(Square s, Bitboard occupancy) {
        return diagonalAttack(s, occupancy) + antidiagonalAttack(s, occupancy);
    }
    static Bitboard rookAttack(Square s, Bitboard occupancy) {
        return fileAttack(s, occupancy) + rankAttack(s, occupancy);
    }
    static Bitboard queenAttack(Square s, Bitboard occupancy) {
        return bishopAttack(s, occupancy) + rookAttack(s, occupancy);
    }
};

// The per-ply record is copied at every move: keep it to five words.
static_assert(sizeof(Board::Stack) == 40);

}  // namespace kovalt

// Inline definitions of the hot attack queries.
#include "board/attacks.hpp"
