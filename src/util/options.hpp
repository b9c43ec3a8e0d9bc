#pragma once
// Named options of a command line: the runner's own and the words of the engine's
// local commands. Each option has a long name (after "--") and may have a short one
// (after "-"); a value follows as the next word or after "=". Words that belong to no
// option are passed over and handed back, and "--" ends the options.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovalt {

// An argument the parser cannot take: an unknown option or one without its value.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One option and the variable it sets. A bool is set by the option's presence (or by
// "=true" / "=false"). A text option may run over `moreWords` further words that do not
// look like options, joined by single blanks (a FEN is six words). An optional text
// takes the value as it is and stays empty when the option is not given, so that a
// caller can tell a value given from its default.
struct OptionSpec {
    std::string_view longName;
    char shortName = 0;  // 0: no short name
    std::variant<std::string*, double*, int32_t*, uint64_t*, bool*, std::optional<std::string>*> target;
    int moreWords = 0;
};

// Whether names are matched exactly (the runner's command line) or without regard to
// case (the engine's local commands).
enum class NameCase { exact, ignored };

// Sets the variables from the arguments (the program name not included) and returns
// the words that belong to no option, those after "--" included, in their order. When
// several options match a word, the first of the list takes it. Throws OptionError for
// an unknown option or a missing value, ConversionError for a value that is not a
// number of the option's type; the variables set before the error keep their new values.
std::vector<std::string_view> parseArguments(std::span<const std::string_view> arguments,
                                             std::span<const OptionSpec> options, NameCase names);

}  // namespace kovalt
