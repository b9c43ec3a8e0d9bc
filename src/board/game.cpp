/*
 * Out-of-line constructors for the two game record types.
 */
#include "board/game.hpp"

namespace kovalt {

// The new Lock's back link is this object, which is why copying is deleted.
GameBase::GameBase() : lock(std::make_unique<Lock>(this)) {}

Game::Game() = default;

}  // namespace kovalt
