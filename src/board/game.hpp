#pragma once
// Game records. Nothing in the engine or the runner uses them yet; they only hold
// data that a game front end could fill.
#include <cstdint>
#include <memory>
#include <vector>

#include "board/types.hpp"

namespace kovalt {

class GameBase {
public:
    // Belongs to one GameBase and points back at it; it has no operations.
    class Lock {
    public:
        explicit Lock(GameBase* owner) : game(owner) {}
        GameBase* game;
    };

    GameBase();
    // The lock points back at this object, so copies would share a wrong back link.
    GameBase(const GameBase&) = delete;
    GameBase& operator=(const GameBase&) = delete;

    std::vector<Move> moves;
    uint64_t tag = 0;
    std::unique_ptr<Lock> lock;
};

class Game {
public:
    Game();

    std::vector<Move> moves;
    std::vector<Key> keys;
    std::vector<int32_t> scores;
    int32_t result = 0;
};

}  // namespace kovalt
