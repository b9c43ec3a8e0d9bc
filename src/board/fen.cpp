// Positions as text: the FEN reader and writer and the board diagram.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/text.hpp"

namespace kovalt {

namespace {

constexpr std::string_view pieceLetters = ".PpNnBbRrQqKk#";

// Length in bytes of the Unicode white-space character at the start of s, 0 when s
// does not start with one. Bytes that are not UTF-8 are no white space: they stay in
// the word they stand in, which the reader then refuses or passes over.
size_t whiteSpace(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto continues = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char c = byte(0);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && continues(1)) return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    if ((c & 0xF0) != 0xE0 || !continues(1) || !continues(2)) return 0;
    const uint32_t code = (uint32_t(c & 0x0F) << 12) | (uint32_t(byte(1) & 0x3F) << 6) | uint32_t(byte(2) & 0x3F);
    const bool white = code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
                       code == 0x202F || code == 0x205F || code == 0x3000;
    return white ? 3 : 0;
}

std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0, start = 0;
    bool inWord = false;
    while (i < text.size()) {
        const size_t w = whiteSpace(text.substr(i));
        if (w > 0) {
            if (inWord) words.push_back(text.substr(start, i - start));
            inWord = false;
            i += w;
        } else {
            if (!inWord) start = i;
            inWord = true;
            ++i;
        }
    }
    if (inWord) words.push_back(text.substr(start));
    return words;
}

// A signed decimal number with at most one decimal point and at most one exponent.
// Words such as nan, inf or numbers with type suffixes do not count.
bool isNumeric(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < s.size() && (isDigit(s[i]) || (s[i] == '.' && !point)); ++i) {
        if (s[i] == '.') point = true;
        else digits = true;
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i == s.size() || !isDigit(s[i])) return false;
        while (i < s.size() && isDigit(s[i])) ++i;
    }
    return i == s.size();
}

bool isDigits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!isDigit(c)) return false;
    return true;
}

// The value of a run of digits, or the limit when it is at least that large, however
// long the run: a counter from a careless text is held at a limit instead of refused.
int64_t saturated(std::string_view digits, int64_t limit) {
    int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value >= limit) return limit;
    }
    return value;
}

// What one character of the castling field names: a right, nothing, or why the text is
// refused.
struct CastlingLetter {
    Castling right = 0;
    const char* refused = nullptr;
};

// KQkq name the rights of the king and queen side; a file letter, upper case for white,
// names the rook on that file of the side's back rank, as some interfaces write the
// rights. Castling on this board is the king's from e1 or e8 with the rook of the a- or
// h-file, so a file letter names one of those rights or none this engine can play: one
// that names another rook, no rook, or a rook whose king stands elsewhere refuses the
// text, where a silent drop would change the position's moves. A '-' among letters
// names nothing.
CastlingLetter readCastlingLetter(const Board& board, char c) {
    constexpr std::string_view letters = "KQkq";
    if (const size_t index = letters.find(c); index != std::string_view::npos) return {Castling(1 << index)};
    if (c == '-') return {};
    const bool white = c >= 'A' && c <= 'H';
    if (!white && !(c >= 'a' && c <= 'h')) return {0, "bad castling letter"};
    const Color side = white ? Color::white : Color::black;
    const int f = c - (white ? 'A' : 'a'), r = white ? 0 : 7;
    constexpr int queenRookFile = 0, kingRookFile = 7, kingFile = 4;
    if (f != queenRookFile && f != kingRookFile) return {0, "castling rook not on the a- or h-file"};
    if (board[toSquare(f, r)] != toCPiece(Piece::rook, side)) return {0, "castling letter names no rook"};
    if (board[toSquare(kingFile, r)] != toCPiece(Piece::king, side)) return {0, "castling king not on e1 or e8"};
    return {f == kingRookFile ? Board::kingside[side] : Board::queenside[side]};
}

struct FenError {
    const char* reason;
    size_t column;
    bool unreachable = false;  // a position no game reaches, not a fault of the text's form
};

}  // namespace

Board& Board::set(std::string_view text) {
    read(text);
    return *this;
}

Board::FenRead Board::read(std::string_view text) {
    const std::vector<std::string_view> words = splitWords(text);
    clear();
    FenRead result;

    const auto parse = [&]() -> FenError {
        if (words.size() < 4) return {"missing fields", 0};
        const std::string_view placement = words[0], side = words[1], rights = words[2],
                               enpassant = words[3];

        // 1. Piece placement, rank 8 down to rank 1.
        int r = 7, f = 0;
        int kings[2] = {0, 0};
        for (size_t i = 0; i < placement.size(); ++i) {
            const char c = placement[i];
            if (c == '/') {
                if (r == 0) return {"rank overflow", i};
                if (f < 8) return {"missing square", i};
                --r;
                f = 0;
            } else if (isDigit(c)) {
                f += c - '0';
                if (f > 8) return {"file overflow", i};
            } else {
                if (f >= 8) return {"file overflow", i};
                const size_t index = c == '#' ? 0 : pieceLetters.find(c);
                if (index == 0 || index == std::string_view::npos) return {"bad piece", i};
                const CPiece cp = CPiece(index);
                const Square s = toSquare(f, r);
                cpiece[s] = cp;
                piece[toPiece(cp)] |= bit(s);
                color[toColor(cp)] |= bit(s);
                if (toPiece(cp) == Piece::king) {
                    // Generation, make and unmake know one king per side only.
                    if (++kings[toColor(cp)] > 1) return {"more than one king of a colour", i, true};
                    xKing[toColor(cp)] = s;
                }
                ++f;
            }
        }
        if (r != 0 || f != 8) return {"missing squares", placement.size()};
        if (kings[Color::white] == 0 || kings[Color::black] == 0)
            return {"missing king", placement.size(), true};

        // 2. Side to move.
        const size_t sideColumn = placement.size() + 1;
        if (side[0] == 'w') player = Color::white;
        else if (side[0] == 'b') player = Color::black;
        else return {"bad player's turn", sideColumn};
        // The side to move could take the enemy king.
        const Color enemy = opponent(player);
        if (isSquareAttacked(xKing[enemy], player, color[player],
                             color[Color::white] | color[Color::black]))
            return {"side not to move in check", sideColumn, true};

        // 3. Castling rights. KQkq whose king or rook has left home are dropped: files
        // carry such rights loosely, and they can never be played.
        const size_t rightsColumn = placement.size() + side.size() + 2;
        Castling castling = 0;
        for (size_t i = 0; i < rights.size(); ++i) {
            const CastlingLetter letter = readCastlingLetter(*this, rights[i]);
            if (letter.refused) return {letter.refused, rightsColumn + i};
            castling |= letter.right;
        }
        if (cpiece[Square::e1] != CPiece::whiteKing) castling &= Castling(~3);
        if (cpiece[Square::h1] != CPiece::whiteRook) castling &= Castling(~1);
        if (cpiece[Square::a1] != CPiece::whiteRook) castling &= Castling(~2);
        if (cpiece[Square::e8] != CPiece::blackKing) castling &= Castling(~12);
        if (cpiece[Square::h8] != CPiece::blackRook) castling &= Castling(~4);
        if (cpiece[Square::a8] != CPiece::blackRook) castling &= Castling(~8);
        stack[0].castling = castling;

        // 4. En-passant square.
        const size_t enpassantColumn = rightsColumn + rights.size() + 1;
        if (enpassant[0] != '-') {
            if (enpassant.size() < 2 || enpassant[0] < 'a' || enpassant[0] > 'h' ||
                enpassant[1] < '1' || enpassant[1] > '8')
                return {"bad enpassant", enpassantColumn};
            const Square e = toSquare(enpassant[0] - 'a', enpassant[1] - '1');
            // A square no double step can have left would let a capture take a pawn
            // that never made the step: the whole text is refused, as for the other
            // fields, rather than read without it.
            if (!enpassantPossible(e, player)) return {"impossible enpassant", enpassantColumn};
            stack[0].enpassant = e;
        }

        // 5. Halfmove clock and 6. move number, each read only when it is numeric
        // text. The clock is digits only and the move number an optionally signed run
        // of digits; a value too large for its counter is held at the counter's
        // limit, and any other numeric text (a fraction, an exponent, a signed clock)
        // is refused like the other fields.
        const size_t clockColumn = enpassantColumn + enpassant.size() + 1;
        if (words.size() >= 5 && isNumeric(words[4])) {
            if (!isDigits(words[4])) return {"bad halfmove clock", clockColumn};
            const int64_t clock = saturated(words[4], maxFifty + 1);
            result.clockHeld = clock > maxFifty;
            stack[0].fifty = int8_t(std::min<int64_t>(clock, maxFifty));
        }
        if (words.size() >= 6 && isNumeric(words[5])) {
            const size_t numberColumn = clockColumn + words[4].size() + 1;
            std::string_view number = words[5];
            const bool negative = number[0] == '-';
            if (number[0] == '-' || number[0] == '+') number.remove_prefix(1);
            if (!isDigits(number)) return {"bad move number", numberColumn};
            const int64_t magnitude = saturated(number, maxMoveNumber + 1);
            result.moveNumberHeld = magnitude > maxMoveNumber;
            const int64_t n = (negative ? -1 : 1) * std::min(magnitude, maxMoveNumber);
            plyOffset = int(player + 2 * n - 2);
        }
        return {nullptr, 0};
    };

    const FenError error = parse();
    if (error.reason) {
        std::string report = "error Bad FEN! ";
        report += error.reason;
        report += ":\n";
        report += text;
        report += '\n';
        report.append(error.column, '-');
        report += "^\n";
        std::fwrite(report.data(), 1, report.size(), stderr);
        std::fflush(stderr);
        set(startFen);
        return {error.reason, false, false, error.unreachable};
    }

    piece[0] = ~(color[Color::white] | color[Color::black]);
    Stack& s = stack[0];
    setPinsCheckers(s.checkers, s.pins);
    s.key = computeKey();
    s.pawnKey = computePawnKey();
    return result;
}

template <LongFormat F>
std::string Board::toFen() const {
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const CPiece cp = cpiece[toSquare(f, r)];
            if (cp == CPiece::none) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += pieceLetters[cp];  // a mailbox cell holds 0 to 12
        }
        if (empty) fen += char('0' + empty);
        if (r > 0) fen += '/';
    }
    const Stack& s = stack[ply];
    fen += player == Color::white ? " w " : " b ";
    if (s.castling == 0) fen += '-';
    for (int i = 0; i < 4; ++i)
        if (s.castling & (1 << i)) fen += "KQkq"[i];
    if (s.enpassant == Square::none) {
        fen += " - ";
    } else {
        fen += ' ';
        fen += squareName(s.enpassant);
        fen += ' ';
    }
    if constexpr (F == LongFormat::on) {
        fen += std::to_string(int(s.fifty));
        fen += ' ';
        fen += std::to_string((ply + plyOffset) / 2 + 1);
    }
    return fen;
}

template std::string Board::toFen<LongFormat::on>() const;

std::string Board::toString() const {
    static constexpr std::string_view symbols[13] = {".", "♙", "♟", "♘", "♞", "♗", "♝",
                                                     "♖", "♜", "♕", "♛", "♔", "♚"};
    std::string diagram = "  a b c d e f g h\n";
    for (int r = 7; r >= 0; --r) {
        diagram += char('1' + r);
        diagram += ' ';
        for (int f = 0; f < 8; ++f) {
            const CPiece cp = cpiece[toSquare(f, r)];
            diagram += symbols[cp < 13 ? cp : 0];
            diagram += ' ';
        }
        diagram += char('1' + r);
        diagram += '\n';
    }
    diagram += "  a b c d e f g h\n";

    const Stack& s = stack[ply];
    diagram += player == Color::white ? "w " : "b ";
    for (int i = 0; i < 4; ++i)
        if (s.castling & (1 << i)) diagram += "KQkq"[i];
    if (s.enpassant != Square::none) {
        diagram += " ep: ";
        diagram += squareName(s.enpassant);
    }
    diagram += " move " + std::to_string((ply + plyOffset) / 2 + 1);
    diagram += ", fifty " + std::to_string(int(s.fifty));
    diagram += " [K:";
    diagram += squareName(xKing[Color::white]);
    diagram += ", k:";
    diagram += squareName(xKing[Color::black]);
    diagram += "]\n";
    return diagram;
}

}  // namespace kovalt
