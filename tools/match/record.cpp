/*
 * Maps Outcome and Termination values to their PGN text; unfinished, and any value not listed,
 * falls through to the default string after its switch.
 */
#include "match/record.hpp"

namespace kovalt::match {

std::string_view resultText(Outcome outcome) {
    switch (outcome) {
        case Outcome::whiteWin: return "1-0";
        case Outcome::blackWin: return "0-1";
        case Outcome::draw: return "1/2-1/2";
        case Outcome::unfinished: break;
    }
    return "*";
}

std::string_view terminationText(Termination termination) {
    switch (termination) {
        case Termination::rules: return "normal";
        case Termination::adjudication: return "adjudication";
        case Termination::timeForfeit: return "time forfeit";
        case Termination::illegalMove: return "rules infraction";
        case Termination::crash: return "abandoned";
        case Termination::unfinished: break;
    }
    return "unterminated";
}

}  // namespace kovalt::match
