/*
 * Matches each command-line word against a list of option specifications and writes the parsed
 * value through the matching spec's target pointer. The helpers lower, same and looksLikeOption
 * serve only parseArguments: same compares names exactly or without regard to ASCII case, as
 * NameCase says, and looksLikeOption keeps a text option from taking in the next option's name.
 * Words are walked once, left to right, and a value word taken by an option advances the shared
 * index i, so it is never seen again as an argument. Conversion errors from the convert helpers
 * pass through unchanged.
 */
#include "util/options.hpp"

#include <cstddef>
#include <type_traits>

#include "util/convert.hpp"

namespace kovalt {

namespace {

// Folds only the ASCII letters A-Z; every other byte, UTF-8 ones included, is compared as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same(std::string_view a, std::string_view b, NameCase names) {
    if (names == NameCase::exact) return a == b;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// "-x..." or "--x...": a word the parser would take as an option. A lone "-" (a FEN
// field) and a negative number are not.
bool looksLikeOption(std::string_view word) {
    // For example "-5" and "-" fail this test, while "-x" and "--fen" pass it.
    if (word.size() < 2 || word[0] != '-') return false;
    const char c = lower(word[1]);
    return c == '-' || (c >= 'a' && c <= 'z');
}

}  // namespace

std::vector<std::string_view> parseArguments(std::span<const std::string_view> arguments,
                                             std::span<const OptionSpec> options, NameCase names) {
    std::vector<std::string_view> passedOver;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--") {  // everything after it is no option
            passedOver.insert(passedOver.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                              arguments.end());
            break;
        }
        // A lone "-" or any word that does not start with '-' goes back to the caller unchanged.
        if (argument.size() < 2 || argument[0] != '-') {
            passedOver.push_back(argument);
            continue;
        }
        const bool isLong = argument.starts_with("--");
        std::string_view name = argument.substr(isLong ? 2 : 1);
        std::string_view value;
        bool hasValue = false;
        // "--hash=64" splits into the name "hash" and the value "64"; only the first '=' splits,
        // so the value may hold more of them.
        if (const size_t equal = name.find('='); equal != std::string_view::npos) {
            value = name.substr(equal + 1);
            name = name.substr(0, equal);
            hasValue = true;
        }
        const OptionSpec* found = nullptr;
        for (const OptionSpec& o : options) {
            const bool match = isLong ? same(name, o.longName, names)
                                      : o.shortName != 0 && name.size() == 1 && same(name, {&o.shortName, 1}, names);
            if (match) {
                found = &o;
                break;
            }
        }
        if (!found) throw OptionError("Unrecognized option " + std::string(argument));
        // A bool never takes the next word; without "=" it becomes true.
        if (bool* const* flag = std::get_if<bool*>(&found->target)) {
            **flag = hasValue ? toBool(value) : true;
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) throw OptionError("Missing value for argument " + std::string(argument));
            // The next word is taken as the value even when it starts with '-', so "-n -5" gives
            // -5.
            value = arguments[++i];
        }
        std::visit(
            [&](auto* target) {
                using T = std::remove_pointer_t<decltype(target)>;
                if constexpr (std::is_same_v<T, std::optional<std::string>>) {
                    *target = std::string(value);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    *target = std::string(value);
                    // With moreWords 5, "--fen a b c d e f -x" joins the six words and stops
                    // before "-x"; when the arguments run out first, fewer words are joined and no
                    // error is raised.
                    for (int more = 0; more < found->moreWords && i + 1 < arguments.size(); ++more) {
                        if (looksLikeOption(arguments[i + 1])) break;
                        *target += ' ';
                        *target += arguments[++i];
                    }
                } else if constexpr (std::is_same_v<T, double>) {
                    *target = toDouble(value);
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    *target = toInt(value);
                } else if constexpr (std::is_same_v<T, uint64_t>) {
                    *target = toUlong(value);
                }
            },
            found->target);
    }
    return passedOver;
}

}  // namespace kovalt
