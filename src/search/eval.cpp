// The static evaluation: the incremental record plus the side-to-move bonus, a lazy cut
// far outside the window, then piece influence, king squares, the cached pawn structure,
// rook files and bishop colours, the stage blend, the drawish and special endings and
// the fifty-move scaling.
#include <algorithm>
#include <bit>

#include "search/eval.hpp"
#include "search/eval_influence.hpp"
#include "util/score.hpp"

namespace kovalt {

namespace {

constexpr int lazyMargin = 170;         // centipawns outside the window
constexpr int stageTotal = 64;          // opening weight stage, endgame weight 64 - stage
constexpr int64_t roundOffset = 512;    // the blend is in 1/16 cp times 64: / 1024 to cp
constexpr int64_t blendDivisor = 1024;
constexpr int64_t endingDivisor = 16384;  // a near-dead ending keeps 1/16 of its score
constexpr int endingStage = 23;         // the material tables apply up to this stage
constexpr int fiftyStart = 50, fiftyEnd = 100;
// The largest static score: anything beyond would read as a mate score.
constexpr int64_t maxScore = maxStaticScore;

constexpr Bitboard light = 0x55AA55AA55AA55AA;  // a1 is dark
constexpr Bitboard dark = 0xAA55AA55AA55AA55;
constexpr Bitboard rookFilesAH = 0x8181818181818181;
constexpr Bitboard innerRanks = 0x00FFFFFFFFFFFF00;

// Signatures of the special endings (one side the first, the other the second).
constexpr uint32_t kp = 0x10, knp = 0x110, knnp = 0x210, kbp = 0x1010;
constexpr uint32_t kn = 0x100, knn = 0x200, kb = 0x1000, bare = 0x0;
constexpr uint32_t specialEndings[9][2] = {{kp, kn},   {kp, knn},   {kp, kb},  {knp, kn}, {knp, kb},
                                           {knnp, kn}, {knnp, kb}, {kbp, kn}, {kbp, kb}};

bool matches(uint32_t a, uint32_t b, const uint32_t (&pair)[2]) {
    return (a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0]);
}

// Rounded to the nearest centipawn, halves away from zero.
int64_t rounded(int64_t v) { return v > 0 ? v + roundOffset : v < 0 ? v - roundOffset : 0; }

int64_t blend(Value x, int s) {
    return int64_t(x.opening) * s + int64_t(x.endgame) * (stageTotal - s);
}

int clampScore(int64_t v) { return static_cast<int>(std::clamp(v, -maxScore, maxScore)); }

}  // namespace

void Eval::setPromotionSquares(const Board& board) {
    for (const Color c : {Color::white, Color::black}) {
        // The files that hold a pawn of c on ranks 2 to 7, folded into one byte.
        Bitboard b = board.piece[Piece::pawn] & board.color[c] & innerRanks;
        b |= b >> 32;
        b |= b >> 16;
        b |= b >> 8;
        const Bitboard files = b & 0xFF;
        promotionSquares[c] = c == Color::white ? files << 56 : files;
    }
}

void Eval::buildMaps(const Board& board) {
    pinned = board.pins() | board.pins(opponent(board.player));
    attackedBy[0] = attackedBy[1] = 0;
    std::fill(std::begin(attacksBy), std::end(attacksBy), Bitboard(0));
    for (const Color c : {Color::white, Color::black}) setCoverage<Piece::pawn>(board, c);
    for (const Color c : {Color::white, Color::black}) {
        setCoverage<Piece::knight>(board, c);
        setCoverage<Piece::bishop>(board, c);
        setCoverage<Piece::rook>(board, c);
        setCoverage<Piece::queen>(board, c);
        setCoverage<Piece::king>(board, c);
    }
    for (const Color c : {Color::white, Color::black}) {
        const auto by = [&](Piece p) { return attacksBy[toCPiece(p, c)]; };
        lesserAttacks[toCPiece(Piece::pawn, c)] = 0;
        lesserAttacks[toCPiece(Piece::knight, c)] = by(Piece::pawn);
        lesserAttacks[toCPiece(Piece::bishop, c)] = by(Piece::pawn);
        lesserAttacks[toCPiece(Piece::rook, c)] = by(Piece::pawn) | by(Piece::knight) | by(Piece::bishop);
        lesserAttacks[toCPiece(Piece::queen, c)] =
            lesserAttacks[toCPiece(Piece::rook, c)] | by(Piece::rook);
    }
    const Bitboard occupied = board.occupancy();
    const Bitboard queens = board.piece[Piece::queen], kings = board.piece[Piece::king];
    targets[Piece::pawn] = occupied;
    targets[Piece::knight] = targets[Piece::bishop] = occupied & ~board.piece[Piece::pawn];
    targets[Piece::rook] = board.piece[Piece::rook] | queens | kings;
    targets[Piece::queen] = queens | kings;
}

Value Eval::kingSquares(const Board& board, Color c) const {
    const Square k = board.xKing[c];
    // The king has no V8 weight: the last count is multiplied by zero.
    return reach(pieceWeights[Piece::king], attack[k], board.color[c], board.color[opponent(c)],
                 board.piece[Piece::none], attackedBy[opponent(c)], 0);
}

Value Eval::rookFiles(const Board& board, Color c) const {
    const Bitboard pawns = board.piece[Piece::pawn];
    const Bitboard own = pawns & board.color[c], enemy = pawns & board.color[opponent(c)];
    Value sum;
    for (Bitboard rooks = board.piece[Piece::rook] & board.color[c]; rooks;) {
        const Board::Mask& m = Board::mask[popSquare(rooks)];
        const Bitboard ahead = m.openFile[c];
        if (!(m.file & pawns)) {
            sum += rookOpenFile;
            continue;
        }
        if (!(m.file & own)) sum += rookHalfOpenFile;
        else if (ahead & own) sum += rookOwnPawnAhead;
        if (ahead & enemy) sum += rookEnemyPawnAhead;
    }
    return sum;
}

Value Eval::bishopColours(const Board& board, Color c) const {
    const Color o = opponent(c);
    const Bitboard bishops = board.piece[Piece::bishop] & board.color[c];
    const Bitboard own = board.piece[Piece::pawn] & board.color[c];
    const Bitboard enemy = board.piece[Piece::pawn] & board.color[o];
    Value sum;
    for (const Bitboard squares : {light, dark}) {
        if (!(bishops & squares)) continue;
        sum += bishopOwnPromotion * std::popcount(promotionSquares[c] & squares) +
               bishopEnemyPromotion * std::popcount(promotionSquares[o] & squares) +
               bishopOwnPawns * std::popcount(own & squares) +
               bishopEnemyPawns * std::popcount(enemy & squares);
    }
    return sum;
}

// The drawish material pairs and the special endings, for stages up to endingStage.
// Returns true with the final score when one of them applies.
bool Eval::endgameRule(const Board& board, int64_t r, int64_t sign, int64_t& result) const {
    const auto w = static_cast<uint32_t>(stack[ply].signature[Color::white]);
    const auto b = static_cast<uint32_t>(stack[ply].signature[Color::black]);
    const int pawns = std::popcount(board.piece[Piece::pawn]);

    // The signatures count each kind in four bits; the board's own pawn count makes sure
    // a side with sixteen or more pawns is never taken for one with a knight.
    if (pawns == 0) {
        for (const auto& pair : drawishTable)
            if (matches(w, b, pair)) {
                result = sign;
                return true;
            }
    }
    if (pawns == 1) {
        for (const auto& pair : specialEndings)
            if (matches(w, b, pair)) {
                result = r / endingDivisor;
                return true;
            }
        // King, bishop and rook's pawn against the bare king, with the bishop of the
        // wrong colour for the promotion square.
        if (matches(w, b, {kbp, bare}) && (board.piece[Piece::pawn] & rookFilesAH)) {
            const Bitboard promotion = promotionSquares[Color::white] | promotionSquares[Color::black];
            const Bitboard bishop = board.piece[Piece::bishop];
            if (((bishop & dark) && (promotion & light)) || ((bishop & light) && (promotion & dark))) {
                result = r / endingDivisor;
                return true;
            }
        }
    }
    if (stack[ply].stage == 0) {
        // Pawn endings: king and pawn against king is kept near zero; the others get
        // no fifty-move scaling.
        result = pawns == 1 && std::popcount(board.piece[Piece::none]) == 61 ? r / endingDivisor
                                                                               : r / blendDivisor;
        return true;
    }
    return false;
}

int Eval::operator()(const Board& board, int alpha, int beta) {
    const Color c = board.player, o = opponent(c);
    const Stack& rec = stack[ply];
    const int s = rec.stage;

    Value x = rec.score[c] - rec.score[o] + tempo;
    setPromotionSquares(board);
    int64_t v = blend(x, s);

    const int64_t lazy = rounded(v) / blendDivisor;
    if (lazy >= alpha - lazyMargin && lazy <= beta + lazyMargin) {
        buildMaps(board);
        x += influence<Piece::pawn>(board, c) - influence<Piece::pawn>(board, o);
        x += influence<Piece::knight>(board, c) - influence<Piece::knight>(board, o);
        x += influence<Piece::bishop>(board, c) - influence<Piece::bishop>(board, o);
        x += influence<Piece::rook>(board, c) - influence<Piece::rook>(board, o);
        x += influence<Piece::queen>(board, c) - influence<Piece::queen>(board, o);
        x += kingSquares(board, c) - kingSquares(board, o);
        x += probePawns(board);
        x += rookFiles(board, c) - rookFiles(board, o);
        x += bishopColours(board, c) - bishopColours(board, o);
        v = blend(x, s);
    }

    const int64_t r = rounded(v);
    const int64_t score = r / blendDivisor;
    const int64_t sign = r >= blendDivisor ? 1 : r <= -blendDivisor ? -1 : 0;

    if (s <= endingStage) {
        int64_t result;
        if (endgameRule(board, r, sign, result)) return clampScore(result);
    }

    const int f = board.fifty();
    if (f <= fiftyStart) return clampScore(score);
    if (f < fiftyEnd) return clampScore((fiftyEnd - f) * score / fiftyStart);
    return static_cast<int>(sign);
}

// The instances other files (the tests) call without seeing the templates' bodies.
template void Eval::setCoverage<Piece::pawn>(const Board&, Color);
template void Eval::setCoverage<Piece::knight>(const Board&, Color);
template void Eval::setCoverage<Piece::bishop>(const Board&, Color);
template void Eval::setCoverage<Piece::rook>(const Board&, Color);
template void Eval::setCoverage<Piece::queen>(const Board&, Color);
template void Eval::setCoverage<Piece::king>(const Board&, Color);
template Value Eval::influence<Piece::pawn>(const Board&, Color) const;
template Value Eval::influence<Piece::knight>(const Board&, Color) const;
template Value Eval::influence<Piece::bishop>(const Board&, Color) const;
template Value Eval::influence<Piece::rook>(const Board&, Color) const;
template Value Eval::influence<Piece::queen>(const Board&, Color) const;

}  // namespace kovalt
