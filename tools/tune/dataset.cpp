/*
 * Turns PGN text into tuning samples. Each finished game's result labels every position the game
 * passes through, and the comment on the move played from a position gives the mover's score,
 * turned to white's view. addSamples replays each game on one board and keeps a position only past
 * the opening plies, only when quiet if asked, and only when its score is in range. It also drops
 * repeats by key, checking the caller's seenKeys (sorted for binary search) and a short unsorted
 * list of this call's new keys, which it merges in batches.
 */
#include "tune/dataset.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "board/board.hpp"
#include "match/pgn.hpp"

namespace kovalt::tune {

bool commentScore(std::string_view comment, int& centipawns) {
    if (comment.empty() || (comment[0] != '+' && comment[0] != '-')) return false;
    // A mate score such as "+M5" has no centipawn value, so it is refused and the sample carries
    // no score.
    if (comment.size() > 1 && comment[1] == 'M') return false;
    const std::string text(comment.substr(0, comment.find('/')));
    char* end = nullptr;
    const double pawns = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    centipawns = static_cast<int>(std::lround(pawns * 100));
    return true;
}

int64_t addSamples(std::string_view pgn, const Filter& filter, std::vector<Sample>& out,
                   std::vector<uint64_t>& seenKeys) {
    // binary_search needs seenKeys sorted, so the caller may pass it in any order.
    std::sort(seenKeys.begin(), seenKeys.end());
    std::vector<uint64_t> newKeys;
    const auto seen = [&](uint64_t key) {
        // newKeys is searched linearly, which is why it is merged into the sorted seenKeys once it
        // passes 4096 keys.
        return std::binary_search(seenKeys.begin(), seenKeys.end(), key) ||
               std::find(newKeys.begin(), newKeys.end(), key) != newKeys.end();
    };
    int64_t games = 0;
    auto board = std::make_unique<Board>();
    for (const match::PgnGame& game : match::readPgn(pgn)) {
        float result;
        if (game.result == "1-0") result = 1.0f;
        else if (game.result == "0-1") result = 0.0f;
        else if (game.result == "1/2-1/2") result = 0.5f;
        else continue;
        ++games;
        board->set(game.fen);
        for (size_t i = 0; i < game.moves.size(); ++i) {
            const Move move = game.moves[i];
            int score = 0;
            const bool hasScore = commentScore(game.comments[i], score);
            // Without a score the maxScore test does not apply, so the position is kept with score
            // 0 and hasScore false.
            const bool keep = static_cast<int>(i) >= filter.skipPlies &&
                              !(filter.quietOnly && (board->inCheck() || board->isTactical(move))) &&
                              !(hasScore && std::abs(score) > filter.maxScore) && !seen(board->key());
            if (keep) {
                newKeys.push_back(board->key());
                // The comment score is the mover's view: with black to move, "+0.40" becomes -40
                // for white.
                const float white = board->player == Color::white ? 1.0f : -1.0f;
                out.push_back({board->toFen(), result, white * static_cast<float>(score), hasScore});
            }
            board->update(move);
        }
        if (newKeys.size() > 4096) {
            seenKeys.insert(seenKeys.end(), newKeys.begin(), newKeys.end());
            newKeys.clear();
            std::sort(seenKeys.begin(), seenKeys.end());
        }
    }
    seenKeys.insert(seenKeys.end(), newKeys.begin(), newKeys.end());
    return games;
}

}  // namespace kovalt::tune
