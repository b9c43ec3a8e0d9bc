#pragma once
// Bodies of make/unmake and of the legal move generators. The Board members wrap
// them; perft includes them directly so that its inner loop is compiled as one piece,
// specialised by the side to move.
#include <algorithm>
#include <bit>

#include "board/board.hpp"
#include "board/move.hpp"
#include "search/table.hpp"

namespace kovalt::play {

constexpr Bitboard fileA = 0x0101010101010101ULL;
constexpr Bitboard fileH = fileA << 7;
constexpr Bitboard rank1 = 0xFFULL;
constexpr Bitboard rankBit(int r) { return rank1 << (8 * r); }

template <Color P>
constexpr int forward = P == Color::white ? 8 : -8;

template <int Step>
constexpr Bitboard shift(Bitboard b) {
    if constexpr (Step > 0) return b << Step;
    else return b >> -Step;
}

// Where the generators put their moves: a list of move items, a plain array of move
// words, or a mere count (perft's last layer only needs the number of moves).
template <class Item>
struct Writer {
    Item* out;

    static void put(MoveItem* item, Move m) { item->move = m; }
    static void put(Move* item, Move m) { *item = m; }

    void add(int from, int to) { put(out++, static_cast<Move>(from | to << 6)); }
    // A promotion is always four moves: queen, knight, rook, bishop.
    void addPromotions(int from, int to) {
        const auto m = static_cast<unsigned>(from | to << 6);
        put(out + 0, static_cast<Move>(m | Piece::queen << 12));
        put(out + 1, static_cast<Move>(m | Piece::knight << 12));
        put(out + 2, static_cast<Move>(m | Piece::rook << 12));
        put(out + 3, static_cast<Move>(m | Piece::bishop << 12));
        out += 4;
    }
    void addTargets(int from, Bitboard targets) {
        while (targets) add(from, popSquare(targets));
    }
    template <int Step>
    void addAll(Bitboard targets) {
        while (targets) {
            const Square t = popSquare(targets);
            add(t - Step, t);
        }
    }
    template <int Step>
    void addAllPromotions(Bitboard targets) {
        while (targets) {
            const Square t = popSquare(targets);
            addPromotions(t - Step, t);
        }
    }
};

struct Counter {
    uint64_t n = 0;

    void add(int, int) { ++n; }
    void addPromotions(int, int) { n += 4; }
    void addTargets(int, Bitboard targets) { n += static_cast<uint64_t>(std::popcount(targets)); }
    template <int Step>
    void addAll(Bitboard targets) {
        n += static_cast<uint64_t>(std::popcount(targets));
    }
    template <int Step>
    void addAllPromotions(Bitboard targets) {
        n += 4 * static_cast<uint64_t>(std::popcount(targets));
    }
};

// Which part of the legal moves a generation mode appends: the tactical part holds
// captures, en passant, promotions and pawn pushes onto the seventh rank (the moves
// Board::isTactical accepts), the quiet part everything else. Each part keeps the order
// the full generation gives its moves.
template <Generate G>
constexpr bool withTactical = G != Generate::quiet;
template <Generate G>
constexpr bool withQuiet = G != Generate::tactical;

// Pawn moves of colour P for a group of pawns: captures towards the a-file, captures
// towards the h-file, single steps, double steps; promotions first in each group.
template <Color P, Generate G = Generate::all, class Sink>
inline void pawnMoves(const Board& b, Sink& out, Bitboard pawns, Bitboard captures, Bitboard pushes) {
    constexpr bool white = P == Color::white;
    constexpr int up = forward<P>;
    constexpr int left = white ? 7 : -9;   // towards the a-file
    constexpr int right = white ? 9 : -7;  // towards the h-file
    constexpr Bitboard last = white ? rankBit(7) : rankBit(0);
    constexpr Bitboard seventh = white ? rankBit(6) : rankBit(1);
    constexpr Bitboard fourth = white ? rankBit(3) : rankBit(4);

    if constexpr (withTactical<G>) {
        const Bitboard toLeft = shift<left>(pawns & ~fileA) & captures;
        out.template addAllPromotions<left>(toLeft & last);
        out.template addAll<left>(toLeft & ~last);
        const Bitboard toRight = shift<right>(pawns & ~fileH) & captures;
        out.template addAllPromotions<right>(toRight & last);
        out.template addAll<right>(toRight & ~last);
    }

    const Bitboard single = shift<up>(pawns) & b.piece[0];
    const Bitboard steps = single & pushes;
    if constexpr (withTactical<G>) {
        out.template addAllPromotions<up>(steps & last);
        out.template addAll<up>(steps & seventh);
    }
    if constexpr (withQuiet<G>) {
        out.template addAll<up>(steps & ~(last | seventh));
        out.template addAll<2 * up>(shift<up>(single) & pushes & fourth);
    }
}

template <Color P>
inline bool attacked(const Board& b, Square s, Bitboard occupancy) {
    constexpr Color E = opponent(P);
    return b.isSquareAttacked(s, E, b.color[E], occupancy);
}

// Whether the king of P stands free of enemy sliders for an occupancy (used for the
// en-passant capture, which empties two squares at once).
template <Color P>
inline bool slidersMiss(const Board& b, Square k, Bitboard occupancy) {
    constexpr Color E = opponent(P);
    const Bitboard enemy = b.color[E];
    const Bitboard queens = b.piece[Piece::queen];
    return !(Board::bishopAttack(k, occupancy) & (b.piece[Piece::bishop] | queens) & enemy) &&
           !(Board::rookAttack(k, occupancy) & (b.piece[Piece::rook] | queens) & enemy);
}

// The en-passant square of the current record when a capture onto it is conceivable
// (Board::enpassantPossible).
template <Color P>
inline Square enpassantSquare(const Board& b) {
    const Square e = b.stack[b.ply].enpassant;
    return b.enpassantPossible(e, P) ? e : Square::none;
}

// En-passant captures onto e, the capturer on the lower file first.
template <Color P, class Sink>
inline void enpassantMoves(const Board& b, Sink& out, Square k, Square e) {
    const int v = e - forward<P>;
    const Bitboard occupancy = ~b.piece[0] ^ bit(v) ^ bit(e);
    constexpr CPiece pawn = toCPiece(Piece::pawn, P);
    if (file(e) != 0 && b.cpiece[v - 1] == pawn && slidersMiss<P>(b, k, occupancy ^ bit(v - 1)))
        out.add(v - 1, e);
    if (file(e) != 7 && b.cpiece[v + 1] == pawn && slidersMiss<P>(b, k, occupancy ^ bit(v + 1)))
        out.add(v + 1, e);
}

// The legal moves of P, not in check, appended in the fixed generation order: all of
// them, or only the tactical or the quiet part (see withTactical).
template <Color P, Generate G = Generate::all, class Sink>
inline void generateMoves(const Board& b, Sink& out) {
    constexpr Color E = opponent(P);
    constexpr int up = forward<P>;
    const Board::Stack& st = b.stack[b.ply];
    const Square k = b.xKing[P];
    if (k >= Square::size) return;  // no king: no moves (the position is not playable)
    const Bitboard own = b.color[P];
    const Bitboard enemy = b.color[E];
    const Bitboard empty = b.piece[0];
    const Bitboard occupancy = ~empty;
    // Kings are never taken: that only matters for a position text whose side not to
    // move stands in check, where it keeps the board whole.
    const Bitboard notOwn = ~(own | b.piece[Piece::king]);
    // Target squares of the pieces and the king in this mode.
    const Bitboard targets = G == Generate::all        ? notOwn
                             : G == Generate::tactical ? enemy & notOwn
                                                       : empty;
    const Bitboard pins = st.pins;
    const auto& km = Board::mask[k];

    // Castling: the king's home square is checked too, so that a right read from a
    // careless position text can never send the king off the board.
    constexpr Square home = P == Color::white ? Square::e1 : Square::e8;
    if constexpr (withQuiet<G>) {
        if ((st.castling & (Board::kingside[P] | Board::queenside[P])) && k == home) {
            if ((st.castling & Board::kingside[P]) && !(km.between[k + 3] & occupancy) &&
                !attacked<P>(b, Square(k + 1), occupancy) && !attacked<P>(b, Square(k + 2), occupancy))
                out.add(k, k + 2);
            if ((st.castling & Board::queenside[P]) && !(km.between[k - 4] & occupancy) &&
                !attacked<P>(b, Square(k - 2), occupancy) && !attacked<P>(b, Square(k - 1), occupancy))
                out.add(k, k - 2);
        }
    }

    if constexpr (withTactical<G>)
        if (const Square e = enpassantSquare<P>(b); e != Square::none) enpassantMoves<P>(b, out, k, e);

    // A pawn on its first or last rank (possible only in a position text) never moves.
    const Bitboard pawns = b.piece[Piece::pawn] & own & ~(rankBit(0) | rankBit(7));
    for (Bitboard x = pawns & pins; x;) {
        const Square s = popSquare(x);
        const int d = km.direction[s];
        int step = 0;
        if constexpr (P == Color::white) step = d == 7 ? 7 : d == 9 ? 9 : 0;
        else step = d == 9 ? -9 : d == 7 ? -7 : 0;
        if (step != 0) {
            if constexpr (withTactical<G>) {
                const int t = s + step;
                if (enemy & notOwn & bit(t)) {
                    if (rank(Square(s ^ (P == Color::white ? 0 : 56))) == 6) out.addPromotions(s, t);
                    else out.add(s, t);
                }
            }
        } else if (d == 8) {
            const int t = s + up;
            if (empty & bit(t)) {
                // A push onto the seventh rank is tactical, the other pushes are quiet.
                const int r = rank(Square(s ^ (P == Color::white ? 0 : 56)));  // from P's side
                const bool ontoSeventh = r == 5;
                const bool inThisMode = ontoSeventh ? withTactical<G> : withQuiet<G>;
                if (inThisMode) out.add(s, t);
                if constexpr (withQuiet<G>)
                    if (r == 1 && (empty & bit(t + up))) out.add(s, t + up);
            }
        }
    }

    pawnMoves<P, G>(b, out, pawns & ~pins, enemy & notOwn, empty);

    for (Bitboard x = b.piece[Piece::knight] & own & ~pins; x;) {
        const Square s = popSquare(x);
        out.addTargets(s, Board::mask[s].knight & targets);
    }

    const Bitboard queens = b.piece[Piece::queen];
    const Bitboard diagonals = (b.piece[Piece::bishop] | queens) & own;
    for (Bitboard x = diagonals & pins; x;) {
        const Square s = popSquare(x);
        const int d = km.direction[s];
        if (d == 7) out.addTargets(s, Board::antidiagonalAttack(s, occupancy) & targets);
        else if (d == 9) out.addTargets(s, Board::diagonalAttack(s, occupancy) & targets);
    }
    for (Bitboard x = diagonals & ~pins; x;) {
        const Square s = popSquare(x);
        out.addTargets(s, Board::bishopAttack(s, occupancy) & targets);
    }

    const Bitboard straights = (b.piece[Piece::rook] | queens) & own;
    for (Bitboard x = straights & pins; x;) {
        const Square s = popSquare(x);
        const int d = km.direction[s];
        if (d == 8) out.addTargets(s, Board::fileAttack(s, occupancy) & targets);
        else if (d == 1) out.addTargets(s, Board::rankAttack(s, occupancy) & targets);
    }
    for (Bitboard x = straights & ~pins; x;) {
        const Square s = popSquare(x);
        out.addTargets(s, Board::rookAttack(s, occupancy) & targets);
    }

    for (Bitboard x = km.king & targets; x;) {
        const Square t = popSquare(x);
        if (!attacked<P>(b, t, occupancy)) out.add(k, t);
    }
}

// All legal moves of P when in check.
template <Color P, class Sink>
inline void generateEvasions(const Board& b, Sink& out) {
    constexpr Color E = opponent(P);
    const Board::Stack& st = b.stack[b.ply];
    const Square k = b.xKing[P];
    if (k >= Square::size) return;
    const Bitboard own = b.color[P];
    const Bitboard occupancy = ~b.piece[0];
    const auto& km = Board::mask[k];

    // The king leaves the occupancy so that it cannot step back along a checking line.
    const Bitboard withoutKing = occupancy ^ bit(k);
    for (Bitboard x = km.king & ~(own | b.piece[Piece::king]); x;) {
        const Square t = popSquare(x);
        if (!b.isSquareAttacked(t, E, b.color[E], withoutKing)) out.add(k, t);
    }

    const Bitboard checkers = st.checkers;
    if (checkers & (checkers - 1)) return;
    const Square c = firstSquare(checkers);
    const Bitboard between = km.between[c];
    const Bitboard targets = between | bit(c);
    const Bitboard pins = st.pins;

    // En passant resolves the check only by taking the pawn that has just moved two
    // squares and gives it. Both line kinds are tested, which also refuses a pinned
    // capturer.
    if (const Square e = enpassantSquare<P>(b); e != Square::none && e - forward<P> == c)
        enpassantMoves<P>(b, out, k, e);

    pawnMoves<P>(b, out, b.piece[Piece::pawn] & own & ~pins & ~(rankBit(0) | rankBit(7)), bit(c), between);

    for (Bitboard x = b.piece[Piece::knight] & own & ~pins; x;) {
        const Square s = popSquare(x);
        out.addTargets(s, Board::mask[s].knight & targets);
    }
    const Bitboard occupied = occupancy;
    const Bitboard queens = b.piece[Piece::queen];
    for (Bitboard x = (b.piece[Piece::bishop] | queens) & own & ~pins; x;) {
        const Square s = popSquare(x);
        out.addTargets(s, Board::bishopAttack(s, occupied) & targets);
    }
    for (Bitboard x = (b.piece[Piece::rook] | queens) & own & ~pins; x;) {
        const Square s = popSquare(x);
        out.addTargets(s, Board::rookAttack(s, occupied) & targets);
    }
}

template <Color P, class Sink>
inline void generateLegal(const Board& b, Sink& out) {
    if (b.stack[b.ply].checkers) generateEvasions<P>(b, out);
    else generateMoves<P>(b, out);
}

// The number of legal moves of P: counted, never listed.
template <Color P>
inline uint64_t countLegal(const Board& b) {
    Counter counter;
    generateLegal<P>(b, counter);
    return counter.n;
}

// The number of legal moves of the side to move; 0 when the game is over.
inline uint64_t countLegal(const Board& b) {
    return b.player == Color::white ? countLegal<Color::white>(b) : countLegal<Color::black>(b);
}

// Appends the legal moves of the side to move to a list.
inline void generateLegal(const Board& b, Moves& moves) {
    Writer<MoveItem> out{moves.item + moves.end};
    if (b.player == Color::white) generateLegal<Color::white>(b, out);
    else generateLegal<Color::black>(b, out);
    moves.end = static_cast<uint64_t>(out.out - moves.item);
}

[[noreturn]] void stackFull();

// Makes move m (0: the null move) for the side to move P.
template <Color P>
inline void update(Board& b, Move m, const TranspositionTable* table) {
    constexpr Color E = opponent(P);
    if (b.ply >= Board::stackSize - 1) [[unlikely]]
        stackFull();
    const Board::Stack& cur = b.stack[b.ply];
    Board::Stack& next = b.stack[b.ply + 1];

    Key k = cur.key ^ key::play;
    PawnKey pawnKey = cur.pawnKey;
    const int fifty = std::min(cur.fifty + 1, Board::maxFifty);

    if (m == 0) {
        k ^= key::enpassant[cur.enpassant];
        if (table) table->prefetch(k);
        next.key = k;
        next.pawnKey = pawnKey;
        next.castling = cur.castling;
        next.enpassant = Square::none;
        next.fifty = static_cast<int8_t>(fifty);
    } else {
        const Square f = moveFrom(m);
        const Square t = moveTo(m);
        const Piece q = movePromotion(m);
        const CPiece man = b.cpiece[f];
        const CPiece victim = b.cpiece[t];
        const Piece kind = toPiece(man);
        constexpr CPiece enemyPawn = toCPiece(Piece::pawn, E);
        constexpr CPiece ownRook = toCPiece(Piece::rook, P);
        const Bitboard ft = bit(f) | bit(t);
        Square e = Square::none;
        const Castling castling = cur.castling & Board::mask[f].castling & Board::mask[t].castling;

        k ^= key::square[man][f] ^ key::square[man][t] ^ key::square[victim][t];
        if (kind == Piece::king) {
            if (t == f + 2) k ^= key::square[ownRook][f + 3] ^ key::square[ownRook][f + 1];
            else if (t == f - 2) k ^= key::square[ownRook][f - 4] ^ key::square[ownRook][f - 1];
            pawnKey ^= key::square[man][f] ^ key::square[man][t];
        } else if (kind == Piece::pawn) {
            pawnKey ^= key::square[man][f];
            if (q == Piece::none) {
                pawnKey ^= key::square[man][t];
                if (t == cur.enpassant && file(t) != file(f)) {
                    k ^= key::square[enemyPawn][t ^ 8];
                    pawnKey ^= key::square[enemyPawn][t ^ 8];
                } else if ((t ^ f) == 16 && (b.color[E] & b.piece[Piece::pawn] & Board::mask[t].enpassant)) {
                    e = Square((f + t) >> 1);
                }
            } else {
                k ^= key::square[man][t] ^ key::square[toCPiece(q, P)][t];
            }
        }
        if (victim == enemyPawn) pawnKey ^= key::square[victim][t];
        k ^= key::enpassant[cur.enpassant] ^ key::enpassant[e];
        k ^= key::castling[cur.castling] ^ key::castling[castling];
        if (table) table->prefetch(k);

        next.key = k;
        next.pawnKey = pawnKey;
        next.castling = castling;
        next.enpassant = e;
        next.victim = toPiece(victim);
        next.fifty = static_cast<int8_t>(fifty);

        b.piece[0] ^= ft;
        b.piece[kind] ^= ft;
        b.color[P] ^= ft;
        b.cpiece[t] = man;
        b.cpiece[f] = CPiece::none;
        if (victim != CPiece::none) {
            next.fifty = 0;
            const Bitboard tb = bit(t);
            b.piece[0] ^= tb;
            b.piece[toPiece(victim)] ^= tb;
            b.color[E] ^= tb;
        }
        if (kind == Piece::king) {
            if (t == f + 2 || t == f - 2) {
                const int from = t == f + 2 ? f + 3 : f - 4;
                const int to = t == f + 2 ? f + 1 : f - 1;
                const Bitboard rook = bit(from) | bit(to);
                b.piece[0] ^= rook;
                b.piece[Piece::rook] ^= rook;
                b.color[P] ^= rook;
                b.cpiece[to] = ownRook;
                b.cpiece[from] = CPiece::none;
            }
            b.xKing[P] = t;
        } else if (kind == Piece::pawn) {
            next.fifty = 0;
            if (q == Piece::none) {
                if (t == cur.enpassant && file(t) != file(f)) {
                    const Bitboard vb = bit(t ^ 8);
                    b.piece[0] ^= vb;
                    b.piece[Piece::pawn] ^= vb;
                    b.color[E] ^= vb;
                    b.cpiece[t ^ 8] = CPiece::none;
                }
            } else {
                const Bitboard tb = bit(t);
                b.piece[Piece::pawn] ^= tb;
                b.piece[q] ^= tb;
                b.cpiece[t] = toCPiece(q, P);
            }
        }
    }
    b.player = E;
    b.ply += 1;
    b.setPinsCheckers(next.checkers, next.pins);
}

// Takes back move m, the move last made by P (the side that is not to move now).
template <Color P>
inline void restore(Board& b, Move m) {
    constexpr Color E = opponent(P);
    const Board::Stack& after = b.stack[b.ply];
    b.ply -= 1;
    b.player = P;
    if (m == 0) return;
    const Square f = moveFrom(m);
    const Square t = moveTo(m);
    const Piece q = movePromotion(m);
    const CPiece man = b.cpiece[t];
    const Piece kind = q != Piece::none ? Piece::pawn : toPiece(man);
    const Bitboard ft = bit(f) | bit(t);

    b.piece[0] ^= ft;
    b.color[P] ^= ft;
    if (q != Piece::none) {
        b.piece[q] ^= bit(t);
        b.piece[Piece::pawn] ^= bit(f);
        b.cpiece[f] = toCPiece(Piece::pawn, P);
    } else {
        b.piece[kind] ^= ft;
        b.cpiece[f] = man;
    }
    b.cpiece[t] = CPiece::none;
    if (after.victim != Piece::none) {
        const Bitboard tb = bit(t);
        b.piece[0] ^= tb;
        b.piece[after.victim] ^= tb;
        b.color[E] ^= tb;
        b.cpiece[t] = toCPiece(after.victim, E);
    }
    if (kind == Piece::king) {
        if (t == f + 2 || t == f - 2) {
            const int from = t == f + 2 ? f + 3 : f - 4;
            const int to = t == f + 2 ? f + 1 : f - 1;
            const Bitboard rook = bit(from) | bit(to);
            b.piece[0] ^= rook;
            b.piece[Piece::rook] ^= rook;
            b.color[P] ^= rook;
            b.cpiece[from] = toCPiece(Piece::rook, P);
            b.cpiece[to] = CPiece::none;
        }
        b.xKing[P] = f;
    } else if (kind == Piece::pawn && q == Piece::none && t == b.stack[b.ply].enpassant && file(t) != file(f)) {
        const Bitboard vb = bit(t ^ 8);
        b.piece[0] ^= vb;
        b.piece[Piece::pawn] ^= vb;
        b.color[E] ^= vb;
        b.cpiece[t ^ 8] = toCPiece(Piece::pawn, E);
    }
}

}  // namespace kovalt::play
