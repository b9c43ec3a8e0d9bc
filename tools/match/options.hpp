#pragma once
// The match runner's command line.
#include <string>
#include <vector>

#include "match/match.hpp"

namespace kovalt::match {

// The usage text.
std::string usage();

// Reads the arguments (without the program name) into the options; throws
// std::invalid_argument with a message for a bad or missing value. Returns false
// when help was asked for.
bool parseArguments(const std::vector<std::string>& arguments, MatchOptions& options);

}  // namespace kovalt::match
