#pragma once
// The evaluator's value type: an opening and an endgame half in 1/16 centipawn (a pawn's
// opening material is 1600), added and scaled component by component and blended by the
// game stage only at the end of an evaluation.
#include <cstdint>

namespace kovalt {

struct Value {
    int32_t opening = 0;
    int32_t endgame = 0;

    constexpr Value operator+(Value v) const { return {opening + v.opening, endgame + v.endgame}; }
    constexpr Value operator-(Value v) const { return {opening - v.opening, endgame - v.endgame}; }
    constexpr Value operator-() const { return {-opening, -endgame}; }
    constexpr Value operator*(int n) const { return {opening * n, endgame * n}; }
    constexpr Value& operator+=(Value v) {
        opening += v.opening;
        endgame += v.endgame;
        return *this;
    }
    constexpr Value& operator-=(Value v) {
        opening -= v.opening;
        endgame -= v.endgame;
        return *this;
    }
    constexpr bool operator==(const Value&) const = default;
};

constexpr Value operator*(int n, Value v) { return v * n; }

}  // namespace kovalt
