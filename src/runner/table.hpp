#pragma once
// The verbose analysis table: one row per scored "info" line of the engine.
#include <cstdio>
#include <string>
#include <string_view>

#include "board/move.hpp"
#include "client/engine.hpp"

namespace kovalt {

class Board;

// The engine's answer as text: SAN when the move is legal on the board; otherwise the
// engine's own word (its characters below a blank shown as '?', a long one cut), or
// "none" when it wrote none. SAN is only defined for legal moves, and a null answer
// ("0000", "(none)") or a word that names no move is best shown as the engine said it.
std::string answerText(Move move, std::string_view word, Board& board);

// The principal variation in SAN with move numbers, made on the board and taken back.
// A move that is not legal where it stands ends the SAN walk: it and the moves after
// it are written in coordinate text.
std::string pvText(const Line& pv, Board& board);

// Writes the text with line breaks at blanks so that each piece stays under 72
// characters, continuation lines indented under the pv column; ends with a line feed.
void writeWrapped(std::FILE* out, const std::string& text);

// The time column: [days "d "][hours ":"]minutes:seconds.
void writeClock(std::FILE* out, double seconds);

void writeTableHeader(std::FILE* out);
void writeTableRow(std::FILE* out, const Engine::Info& info, Board& board);
void writeBestMoveLine(std::FILE* out, Move move, std::string_view word, Board& board);

// printf's %g, with a not-a-number always written "nan".
std::string general(double x);
// Removes the sign of a not-a-number so that printf writes "nan", never "-nan".
double unsignedNan(double x);

}  // namespace kovalt
