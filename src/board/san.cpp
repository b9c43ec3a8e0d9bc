// Standard algebraic move text.
#include <algorithm>
#include <initializer_list>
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

struct Promotion {
    int piece = 0;
    size_t length = 0;  // characters of the text it takes
};

// The promotion a text gives right after its to square: "=" and a piece letter in
// either case (a king or pawn letter makes no legal move), or, for a pawn, a knight,
// bishop, rook or queen letter in either case with no "=", as suites and other readers
// write it ("e8Q", "f8q+"). None when the text gives none: an "=" without a piece
// letter is then text after the move.
Promotion promotionAt(std::string_view rest, int piece) {
    if (rest.size() >= 2 && rest[0] == '=' && pieceIndex(rest[1]) != 0) return {pieceIndex(rest[1]), 2};
    if (piece != Piece::pawn || rest.empty()) return {};
    const int named = pieceIndex(rest[0]);
    return named >= Piece::knight && named <= Piece::queen ? Promotion{named, 1} : Promotion{};
}

// Whether the text after a move holds only what may follow one: an en-passant mark,
// then a check or mate sign and an annotation, each at most once and in either order.
bool mayFollowAMove(std::string_view rest) {
    const auto take = [&](std::initializer_list<std::string_view> forms) {
        for (const std::string_view form : forms) {
            if (rest.starts_with(form)) {
                rest.remove_prefix(form.size());
                return true;
            }
        }
        return false;
    };
    take({"e.p.", "ep"});
    bool check = false, annotation = false;
    for (int i = 0; i < 2; ++i) {
        if (!check && take({"++", "+", "#"})) check = true;
        else if (!annotation && take({"!!", "??", "!?", "?!", "!", "?"})) annotation = true;
    }
    return rest.empty();
}

// What long algebraic text writes between a move's origin and its target: "x" before a
// capture, "-" before any move.
bool isSeparator(char c) { return c == 'x' || c == '-'; }

// Whether the text before a target square is an origin as SAN and long algebraic write
// it: a file letter, a rank digit and a separator, each of them optional, in this order.
bool isOrigin(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] >= 'a' && text[i] <= 'h') ++i;
    if (i < text.size() && text[i] >= '1' && text[i] <= '8') ++i;
    if (i < text.size() && isSeparator(text[i])) ++i;
    return i == text.size();
}

// Coordinate text at the start of a text: the from square, the to square and a
// promotion letter, as engines write a move, or with a separator between the squares,
// as long algebraic text without its piece letter reads ("b1-d2", "e1xg1").
struct Coordinates {
    Move move = 0;  // as the PAN reader reads it: 0 when the squares are none
    size_t end = 0;  // where the move's text ends
};
Coordinates coordinatesOf(std::string_view text) {
    const size_t gap = text.size() > 2 && isSeparator(text[2]) ? 1 : 0;
    std::string word(text.substr(0, 2));
    word += text.substr(std::min(text.size(), 2 + gap), 3);
    const Move m = fromPan(word);
    return {m, gap + (movePromotion(m) != Piece::none ? 5 : 4)};
}

// The read of a text whose first `end` characters name the legal move m.
SanRead named(Move m, std::string_view text, size_t end, bool coordinates) {
    SanRead read;
    read.coordinates = coordinates;
    read.fits[0] = m;
    read.end = end;
    if (mayFollowAMove(text.substr(end))) {
        read.move = m;
        read.fault = SanRead::Fault::none;
    } else {
        read.fault = SanRead::Fault::trailing;
    }
    return read;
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

SanRead parseSan(std::string_view text, const Board& board) {
    const auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    const auto has = [&](size_t i) { return i < text.size(); };
    const auto squareAt = [&](size_t i) {
        return has(i + 1) && at(i) >= 'a' && at(i) <= 'h' && at(i + 1) >= '1' && at(i + 1) <= '8';
    };
    Move m = 0, other = 0;
    size_t end = 0;
    bool squares = false;  // the text is the from and to squares run together
    // Whether the text has the form of a move up to `end`, and nothing after it but what
    // may follow a move: then a text that names no legal move reads as an illegal move;
    // any other text does not read as a move at all.
    bool form = false;

    const Square king = board.xKing[board.player];
    const auto castle = [&](int to) {
        return king < Square::size && to >= 0 && to < 64 ? toMove(king, Square(to)) : Move(0);
    };
    if (text.size() >= 5 && (text.starts_with("O-O-O") || text.starts_with("0-0-0"))) {
        m = castle(king - 2);
        end = 5;
        form = true;
    } else if (text.size() >= 3 && (text.starts_with("O-O") || text.starts_with("0-0"))) {
        m = castle(king + 2);
        end = 3;
        form = true;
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
        char separator = 0;
        size_t target = b;
        const auto hints = [&](char f, char r) {
            if (has(b) && isLetter(f)) fh = fileHint(f);
            if (isDigit(r)) rh = rankHint(r);
        };
        // A '-' parts the origin from the target only where a square follows it: else
        // it is text after the move ("Nf3-").
        const auto parts = [&](char c, size_t i) { return c == 'x' || (c == '-' && squareAt(i + 1)); };
        if (has(b) && parts(c0, b)) {
            separator = c0;
            target = b + 1;
        } else if (has(b + 1) && parts(c1, b + 1)) {
            hints(c0, c0);
            separator = c1;
            target = b + 2;
        } else if (has(b + 2) && parts(c2, b + 2)) {
            hints(c0, has(b + 1) ? c1 : '\0');
            separator = c2;
            target = b + 3;
        } else if (has(b + 1) && isLetter(c1)) {
            hints(c0, c0);
            target = b + 1;
        } else if (has(b + 3) && isLetter(c2) && isDigit(c3)) {
            hints(c0, c1);
            target = b + 2;
            // Two squares run together with no piece letter are coordinate text, as
            // engines write a move, for a pawn as for any other man (e2e4, f4g3).
            squares = b == 0 && squareAt(0);
        }
        if (squareAt(target)) {
            const Square to = toSquare(at(target) - 'a', at(target + 1) - '1');
            // A pawn whose file is given captures when it changes file and pushes when it
            // keeps it, whatever parts the squares: "e4-d5" and "ed5" capture and "e4xe5"
            // pushes, as readers of long algebraic text take them. Without its file, "x"
            // says a capture ("xd5").
            capture = piece == Piece::pawn && fh >= 0 ? fh != file(to) : separator == 'x';
            const Promotion promotion = promotionAt(text.substr(target + 2), piece);
            m = board.guess(Piece(piece), to, fh, rh, Piece(promotion.piece), capture, &other);
            end = target + 2 + promotion.length;
            form = piece != 0 && isOrigin(text.substr(b, target - b));
        }
    }
    form = form && mayFollowAMove(text.substr(end));
    if (m != 0 && board.isLegal(m)) {
        // A text that fits two moves names neither: taking one of them would judge an
        // engine that played the other as wrong.
        if (other != 0 && board.isLegal(other)) {
            SanRead read;
            read.fault = SanRead::Fault::ambiguous;
            read.fits[0] = m;
            read.fits[1] = other;
            return read;
        }
        return named(m, text, end, squares);
    }

    const Coordinates coordinates = coordinatesOf(text);
    if (coordinates.move != 0 && board.isLegal(coordinates.move))
        return named(coordinates.move, text, coordinates.end, true);
    form = form || (coordinates.move != 0 && mayFollowAMove(text.substr(coordinates.end)));
    SanRead read;
    read.fault = form ? SanRead::Fault::noMove : SanRead::Fault::notAMove;
    return read;
}

Move fromSan(std::string_view text, const Board& board, bool* coordinates) {
    const SanRead read = parseSan(text, board);
    if (coordinates) *coordinates = read.fault == SanRead::Fault::none && read.coordinates;
    return read.move;
}

}  // namespace kovalt
