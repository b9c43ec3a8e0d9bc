/*
 * Checks that a new GameBase has a lock that points back to that same object, that two objects
 * never share a lock, and that a new Game starts with no moves, keys or scores and a result of 0.
 */
#include <gtest/gtest.h>

#include "board/game.hpp"

namespace kovalt {

TEST(GameBase, ConstructorLinksLockBack) {
    GameBase game;
    ASSERT_NE(game.lock, nullptr);
    EXPECT_EQ(game.lock->game, &game);
    EXPECT_TRUE(game.moves.empty());
    EXPECT_EQ(game.tag, 0u);
}

TEST(GameBase, EachObjectHasItsOwnLock) {
    GameBase a, b;
    EXPECT_NE(a.lock.get(), b.lock.get());
    EXPECT_EQ(b.lock->game, &b);
}

TEST(Game, ConstructorLeavesEverythingEmpty) {
    Game game;
    EXPECT_TRUE(game.moves.empty());
    EXPECT_TRUE(game.keys.empty());
    EXPECT_TRUE(game.scores.empty());
    EXPECT_EQ(game.result, 0);
}

}  // namespace kovalt
