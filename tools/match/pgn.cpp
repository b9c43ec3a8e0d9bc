/*
 * Writes a GameRecord as PGN text and reads PGN text back into PgnGame values, replaying the moves
 * on a Board in both directions so that SAN can be produced and checked. toPgn builds the tag
 * section with tag(). It then feeds move numbers, SAN moves and noteText comments into a Wrapper,
 * which breaks lines at lineWidth. readPgn is a single pass over the characters, with one branch
 * each for tags, comments, variations and words. A result marker closes the current game, so the
 * next word or tag opens a new one.
 */
#include "match/pgn.hpp"

#include <cstdio>
#include <memory>

#include "board/board.hpp"
#include "board/move.hpp"

namespace kovalt::match {

namespace {

constexpr size_t lineWidth = 80;

// Appends words to lines no wider than lineWidth.
class Wrapper {
public:
    void add(std::string_view word) {
        // A word moves to a new line only when the current line is non-empty and the word plus its
        // space would pass lineWidth; a 76-character line takes "Nf3" (76+1+3 = 80), and a word
        // longer than the width still gets an unbroken line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > lineWidth) flush();
        if (!line.empty()) line += ' ';
        line += word;
    }
    // Flushes the last partial line, so every line of the result ends in a newline.
    std::string finish() {
        flush();
        return text;
    }

private:
    void flush() {
        if (line.empty()) return;
        text += line;
        text += '\n';
        line.clear();
    }
    std::string line, text;
};

// Quotes and backslashes get a backslash in front, which readPgn's tag reader removes again; the
// value a"b becomes [Name "a\"b"].
std::string tag(std::string_view name, std::string_view value) {
    std::string out = "[";
    out += name;
    out += " \"";
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += "\"]\n";
    return out;
}

// "{+0.35/12 0.52s}" or "{-M3/20 0.10s}", the score from the mover's view in pawns.
std::string noteText(const MoveNote& note) {
    char buffer[64];
    std::string score;
    // INT32_MIN is MoveNote's "no score" marker.
    if (note.score == INT32_MIN) {
        score = "book";
    } else if (note.score >= 29001) {
        // A score of 29995 gives (30001 - 29995) / 2 = 3, printed as "+M3".
        score = "+M" + std::to_string((30001 - note.score) / 2);
    } else if (note.score <= -29001) {
        score = "-M" + std::to_string((note.score + 30000) / -2);
    } else {
        // Centipawns become pawns with an explicit sign: 35 gives "+0.35" and -120 gives "-1.20".
        std::snprintf(buffer, sizeof buffer, "%+.2f", note.score / 100.0);
        score = buffer;
    }
    // The buffer is reused once the score has been copied out; depth 12 and 0.52 s give "/12
    // 0.52s".
    std::snprintf(buffer, sizeof buffer, "/%d %.2fs", note.depth, note.seconds);
    return "{" + score + buffer + "}";
}

// Only these four characters separate words in the reader; every other character starts or
// continues one.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string toPgn(const GameRecord& game, std::string_view event, std::string_view date) {
    auto board = std::make_unique<Board>();
    board->set(game.fen);
    // Compares the board's own rendering of the FEN with startFen. The FEN tag also carries that
    // rendering, not game.fen as given.
    const bool standardStart = board->toFen() == Board::startFen;
    std::string out;
    out += tag("Event", event);
    out += tag("Site", "?");
    out += tag("Date", date);
    out += tag("Round", std::to_string(game.round));
    out += tag("White", game.white);
    out += tag("Black", game.black);
    out += tag("Result", resultText(game.outcome));
    if (!standardStart) {
        out += tag("SetUp", "1");
        out += tag("FEN", board->toFen());
    }
    out += tag("PlyCount", std::to_string(game.moves.size()));
    if (!game.timeControl.empty()) out += tag("TimeControl", game.timeControl);
    out += tag("Termination", terminationText(game.termination));
    out += '\n';

    Wrapper text;
    bool needNumber = true;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        // With ply + plyOffset = 5 the move number is 5 / 2 + 1 = 3, so games from a later
        // position keep their numbering.
        const int number = (board->ply + board->plyOffset) / 2 + 1;
        // White always gets "N."; Black gets "N..." only when its move opens the text or follows a
        // note comment, because a comment breaks the pairing.
        if (board->player == Color::white) text.add(std::to_string(number) + ".");
        else if (needNumber) text.add(std::to_string(number) + "...");
        // toSan needs the position before the move, so update must come after it.
        text.add(toSan(game.moves[i], *board));
        board->update(game.moves[i]);
        needNumber = false;
        // notes may be shorter than moves or empty; only moves that have a note get a comment.
        if (i < game.notes.size()) {
            text.add(noteText(game.notes[i]));
            needNumber = true;
        }
    }
    // The result token comes last, which is the word readPgn uses to close the game.
    if (!game.reason.empty()) text.add("{" + game.reason + "}");
    text.add(resultText(game.outcome));
    out += text.finish();
    out += '\n';
    return out;
}

std::vector<PgnGame> readPgn(std::string_view text) {
    std::vector<PgnGame> games;
    auto board = std::make_unique<Board>();
    PgnGame* game = nullptr;
    bool inMoves = false;
    // Each new game starts at the standard position; a FEN tag read later resets both fen and the
    // board. Clearing inMoves keeps any following tags in this game.
    const auto begin = [&] {
        games.emplace_back();
        game = &games.back();
        game->fen = std::string(Board::startFen);
        board->set(game->fen);
        inMoves = false;
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '[') {
            // A tag after move text starts the next game.
            if (!game || inMoves) begin();
            const size_t end = text.find(']', i);
            // Without a closing bracket the body runs to the end of the text and scanning stops
            // after it.
            const std::string_view body = text.substr(i + 1, (end == std::string_view::npos ? text.size() : end) - i - 1);
            i = end == std::string_view::npos ? text.size() : end + 1;
            // A body with no space is dropped. The value runs from the first quote after the name
            // to the next unescaped quote, and a backslash takes the following character
            // literally.
            const size_t space = body.find(' ');
            if (space == std::string_view::npos) continue;
            std::string name(body.substr(0, space)), value;
            const size_t open = body.find('"', space);
            for (size_t j = open == std::string_view::npos ? body.size() : open + 1; j < body.size(); ++j) {
                if (body[j] == '\\' && j + 1 < body.size()) value += body[++j];
                else if (body[j] == '"') break;
                else value += body[j];
            }
            if (name == "FEN") {
                game->fen = value;
                board->set(value);
            }
            // Of two tags with the same name, the later value wins.
            game->tags[name] = value;
        } else if (c == '{' || c == ';') {
            const size_t end = text.find(c == '{' ? '}' : '\n', i);
            const std::string_view comment = text.substr(i + 1, (end == std::string_view::npos ? text.size() : end) - i - 1);
            i = end == std::string_view::npos ? text.size() : end + 1;
            // A ';' comment runs to the end of its line. Only the latest move's empty slot takes a
            // comment, so comments before the first move, a second one after the same move, and
            // comments with no open game are dropped.
            if (game && !game->comments.empty() && game->comments.back().empty()) game->comments.back() = comment;
        } else if (c == '(') {
            // Variations are skipped whole, nested ones included.
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '(') ++depth;
                else if (text[i] == ')' && --depth == 0) break;
            }
            // Steps past the closing parenthesis; an unbalanced '(' consumes the rest of the text.
            ++i;
        } else {
            // A word also ends at any opening delimiter, so "e4{" yields "e4" and then a comment.
            size_t end = i;
            while (end < text.size() && !isSpace(text[end]) && text[end] != '{' && text[end] != '(' &&
                   text[end] != '[' && text[end] != ';')
                ++end;
            std::string_view word = text.substr(i, end - i);
            i = end;
            if (!game) begin();
            inMoves = true;
            if (word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*") {
                game->result = word;
                // A comment after the marker has no game to attach to and is dropped.
                game = nullptr;  // the next word or tag belongs to a new game
                continue;
            }
            // Move numbers ("12." or "12..." or glued "12.e4") and annotation glyphs.
            while (!word.empty() && word.front() >= '0' && word.front() <= '9') word.remove_prefix(1);
            while (!word.empty() && word.front() == '.') word.remove_prefix(1);
            // "12...e5" is reduced to "e5", while "12." becomes empty and is skipped. After the
            // first error the remaining moves are ignored, but scanning goes on, so the result
            // marker still closes the game.
            if (word.empty() || word.front() == '$' || !game->error.empty()) continue;
            const Move move = fromSan(word, *board);
            if (move == 0 || !board->isLegal(move) || board->isFull()) {
                // For example: "bad move 'Qz9' after 14 moves".
                game->error = "bad move '" + std::string(word) + "' after " + std::to_string(game->moves.size()) + " moves";
                continue;
            }
            board->update(move);
            game->moves.push_back(move);
            // One empty comment slot per move keeps comments index-aligned with moves.
            game->comments.emplace_back();
        }
    }
    return games;
}

}  // namespace kovalt::match
