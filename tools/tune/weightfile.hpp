#pragma once
// Reading and rewriting the numbers of the weight table in its C++ source, whatever the
// layout around them: the numeric literals between the braces that follow the table's
// name are the weights, in order, and a rewrite changes those literals only.
#include <string>
#include <string_view>
#include <vector>

namespace kovalt::tune {

// Where the weight table's source lives, relative to the source tree.
inline constexpr const char* weightSourcePath = "src/search/weight.cpp";
// The name whose brace initializer holds the weights, in order.
inline constexpr const char* weightTableName = "table";

struct Literal {
    size_t begin = 0, end = 0;  // byte range of the literal in the text
    double value = 0;
};

// The numeric literals of the first brace initializer after the name (comments skipped;
// a minus sign in front belongs to the number). Empty when the name is not found.
std::vector<Literal> findWeights(std::string_view text, std::string_view name = weightTableName);

// A number as the table writes it: the shortest text that reads back to exactly the
// same double, with ".0" on whole numbers.
std::string formatWeight(double value);

// The text with each literal replaced by the new value; throws std::invalid_argument
// when the counts differ.
std::string rewriteWeights(std::string_view text, const std::vector<Literal>& literals,
                           const std::vector<double>& values);

}  // namespace kovalt::tune
