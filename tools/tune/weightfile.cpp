/*
 * Finds the weight table in C++ source text by scanning past comments and string or char literals
 * for the first whole-word use of the name that is followed by '{'. It then collects every numeric
 * literal, with its byte range, up to the matching closing brace. rewriteWeights splices newly
 * formatted values into those ranges in order and leaves every other byte as it was. formatWeight
 * produces the shortest text that reads back to exactly the same double.
 */
#include "tune/weightfile.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kovalt::tune {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Skips a comment or a string/char literal at i; returns the position after it, or i.
size_t skipNonCode(std::string_view t, size_t i) {
    if (t.compare(i, 2, "//") == 0) {
        const size_t e = t.find('\n', i);
        // A line comment ends at its newline, not after it, so the newline is scanned as code
        // next.
        return e == std::string_view::npos ? t.size() : e;
    }
    if (t.compare(i, 2, "/*") == 0) {
        const size_t e = t.find("*/", i + 2);
        return e == std::string_view::npos ? t.size() : e + 2;
    }
    if (t[i] == '"' || t[i] == '\'') {
        const char q = t[i];
        size_t j = i + 1;
        while (j < t.size() && t[j] != q) j += t[j] == '\\' ? 2 : 1;
        // An unterminated literal runs to the end of the text.
        return std::min(j + 1, t.size());
    }
    return i;
}

}  // namespace

std::vector<Literal> findWeights(std::string_view text, std::string_view name) {
    // The first use of the name as a whole word in the code (not in a comment or a
    // string) that is followed by an opening brace before any ';' or '('.
    size_t at = std::string_view::npos;
    for (size_t i = 0; i < text.size() && at == std::string_view::npos;) {
        const size_t skipped = skipNonCode(text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < text.size() && isWordChar(text[e])) ++e;
        if (text.substr(i, e - i) == name) {
            size_t j = e;
            // Reaching ';' or '(' first means a declaration or a call, not the initializer;
            // comments and literals in between are skipped.
            while (j < text.size() && text[j] != '{' && text[j] != ';' && text[j] != '(') {
                const size_t k = skipNonCode(text, j);
                j = k != j ? k : j + 1;
            }
            if (j < text.size() && text[j] == '{') at = j;
        }
        // Jumping past the whole word means the name never matches inside a longer identifier.
        i = e;
    }
    if (at == std::string_view::npos) return {};
    std::vector<Literal> out;
    int depth = 0;
    for (size_t i = at; i < text.size();) {
        const size_t skipped = skipNonCode(text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const char c = text[i];
        if (c == '{') ++depth;
        // Depth counts nested braces, so the numbers in inner braces are collected in order and
        // the scan ends at the brace that matches the opening one.
        if (c == '}' && --depth == 0) break;
        const bool startsNumber = isDigit(c) || (c == '.' && i + 1 < text.size() && isDigit(text[i + 1])) ||
                                  (c == '-' && i + 1 < text.size() && (isDigit(text[i + 1]) || text[i + 1] == '.'));
        // The check on the preceding character keeps digits inside identifiers such as x2 from
        // being read as numbers.
        if (startsNumber && (i == 0 || !isWordChar(text[i - 1]))) {
            const std::string rest(text.substr(i, 64));
            char* end = nullptr;
            const double v = std::strtod(rest.c_str(), &end);
            size_t length = static_cast<size_t>(end - rest.c_str());
            while (i + length < text.size() && isWordChar(text[i + length])) ++length;  // a suffix such as f
            out.push_back({i, i + length, v});
            i += length;
            continue;
        }
        ++i;
    }
    return out;
}

std::string formatWeight(double value) {
    char buffer[40];
    for (int digits = 1; digits <= 17; ++digits) {
        // Precision rises until the text reads back exactly; 0.1 stops at "%.1g", and 17 digits
        // always round-trip a double.
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::string s = buffer;
    if (s == "-0") s = "0";
    // A whole number such as 3 becomes "3.0".
    if (s.find_first_of(".e") == std::string::npos) s += ".0";  // stays a double literal
    return s;
}

std::string rewriteWeights(std::string_view text, const std::vector<Literal>& literals,
                           const std::vector<double>& values) {
    if (literals.size() != values.size())
        throw std::invalid_argument("the weight table holds " + std::to_string(literals.size()) + " numbers, not " +
                                    std::to_string(values.size()));
    std::string out;
    size_t from = 0;
    for (size_t i = 0; i < literals.size(); ++i) {
        // This needs the literals in ascending, non-overlapping order, which is how findWeights
        // produces them.
        out += text.substr(from, literals[i].begin - from);
        out += formatWeight(values[i]);
        from = literals[i].end;
    }
    out += text.substr(from);
    return out;
}

}  // namespace kovalt::tune
