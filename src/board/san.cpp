// Standard algebraic move text.
#include <string>

#include "board/board.hpp"
#include "board/move.hpp"
#include "board/play.hpp"
#include "board/text.hpp"

namespace kovalt {

namespace {

constexpr std::string_view pieceLetters = ".PNBRQK?";

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A file hint: 0..7 for a to h; any other letter fits no file.
int fileHint(char c) { return c >= 'a' && c <= 'h' ? c - 'a' : 8; }
// A rank hint: the digit's value minus one; "0" gives -1, no hint.
int rankHint(char c) { return c - '1'; }

// The promotion a text gives after its to square: "=" and any letter (a letter that
// names no piece, or a king or pawn, makes no legal move), or, for a pawn, a knight,
// bishop, rook or queen letter in either case right after the square, as suites and
// other readers write it ("e8Q", "f8q+"). 0 when the text gives none.
int promotionAt(std::string_view rest, int piece) {
    if (rest.size() >= 2 && rest[0] == '=') return pieceIndex(rest[1]);
    if (piece != Piece::pawn || rest.empty()) return 0;
    const int named = pieceIndex(rest[0]);
    return named >= Piece::knight && named <= Piece::queen ? named : 0;
}

}  // namespace

std::string toSan(Move move, Board& board) {
    std::string text;
    if (move == 0) return "@@@@";
    const Square f = moveFrom(move);
    const Square t = moveTo(move);
    const Piece promotion = movePromotion(move);
    const Piece kind = toPiece(board.cpiece[f]);

    if (kind == Piece::king && t == f + 2) {
        text = "O-O";
    } else if (kind == Piece::king && t == f - 2) {
        text = "O-O-O";
    } else {
        if (kind == Piece::pawn) {
            if (file(f) != file(t)) {
                text += static_cast<char>('a' + file(f));
                text += 'x';
            } else if (board.cpiece[t] != CPiece::none) {
                text += 'x';
            }
        } else {
            Move list[Moves::capacity];
            play::Writer<Move> writer{list};
            if (board.player == Color::white) play::generateLegal<Color::white>(board, writer);
            else play::generateLegal<Color::black>(board, writer);
            int others = 0;
            int sameFile = 0;
            for (const Move* m = list; m != writer.out; ++m) {
                const Square from = moveFrom(*m);
                if (moveTo(*m) != t || from == f || toPiece(board.cpiece[from]) != kind) continue;
                ++others;
                if (file(from) == file(f)) ++sameFile;
            }
            text += pieceLetters[kind];
            if (others > sameFile) {
                text += static_cast<char>('a' + file(f));
                if (sameFile > 0) text += static_cast<char>('1' + rank(f));
            } else if (others > 0) {
                text += static_cast<char>('1' + rank(f));
            }
            if (board.cpiece[t] != CPiece::none) text += 'x';
        }
        appendSquare(text, t);
        if (promotion != Piece::none) {
            text += '=';
            text += pieceLetters[promotion];
        }
    }
    if (board.giveCheck(move) != 0) {
        board.update(move, nullptr);
        text += play::countLegal(board) != 0 ? '+' : '#';
        board.restore(move);
    }
    return text;
}

Move fromSan(std::string_view text, const Board& board, bool* coordinates) {
    const auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    const auto has = [&](size_t i) { return i < text.size(); };
    Move m = 0;

    const Square king = board.xKing[board.player];
    const auto castle = [&](int to) {
        return king < Square::size && to >= 0 && to < 64 ? toMove(king, Square(to)) : Move(0);
    };
    if (text.size() >= 5 && (text.starts_with("O-O-O") || text.starts_with("0-0-0"))) {
        m = castle(king - 2);
    } else if (text.size() >= 3 && (text.starts_with("O-O") || text.starts_with("0-0"))) {
        m = castle(king + 2);
    } else {
        int piece = Piece::pawn;
        size_t b = 0;
        if (has(0) && text[0] >= 'A' && text[0] <= 'Z') {
            piece = pieceIndex(text[0]);
            b = 1;
        }
        const char c0 = at(b), c1 = at(b + 1), c2 = at(b + 2), c3 = at(b + 3);
        int fh = -1, rh = -1;
        bool capture = false;
        size_t target = b;
        const auto hints = [&](char f, char r) {
            if (has(b) && isLetter(f)) fh = fileHint(f);
            if (isDigit(r)) rh = rankHint(r);
        };
        if (has(b) && c0 == 'x') {
            capture = true;
            target = b + 1;
        } else if (has(b + 1) && c1 == 'x') {
            hints(c0, c0);
            capture = true;
            target = b + 2;
        } else if (has(b + 2) && c2 == 'x') {
            hints(c0, has(b + 1) ? c1 : '\0');
            capture = true;
            target = b + 3;
        } else if (has(b + 1) && isLetter(c1)) {
            hints(c0, c0);
            target = b + 1;
        } else if (has(b + 3) && isLetter(c2) && isDigit(c3)) {
            hints(c0, c1);
            target = b + 2;
        }
        const char file = at(target), rank = at(target + 1);
        if (has(target + 1) && file >= 'a' && file <= 'h' && rank >= '1' && rank <= '8') {
            const Square to = toSquare(file - 'a', rank - '1');
            const int promotion = promotionAt(text.substr(target + 2), piece);
            m = board.guess(Piece(piece), to, fh, rh, Piece(promotion), capture);
        }
    }
    if (coordinates) *coordinates = false;
    if (m != 0 && board.isLegal(m)) return m;

    const Move pan = fromPan(text);
    if (pan != 0 && board.isLegal(pan)) {
        if (coordinates) *coordinates = true;
        return pan;
    }
    return 0;
}

}  // namespace kovalt
