#include "util/convert.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace kovalt {

namespace {

// Control bytes and DEL are written as two lowercase hex digits, so a newline byte 0x0a shows as
// \x0a and the message stays on one line.
std::string quoted(std::string_view text) {
    std::string out = "'";
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

template <typename T>
T toInteger(std::string_view text, const char* wanted) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars reads a minus sign for the signed types only and never a plus sign: a
    // signed number may have a plus sign instead, an unsigned one no sign at all.
    if constexpr (std::is_signed_v<T>) {
        if (first != last && *first == '+') {
            ++first;
            // Without this check "+-5" would reach from_chars as "-5" and be read as a negative
            // number.
            if (first != last && *first == '-') throw ConversionError(text, wanted);
        }
    }
    T value{};
    auto [end, error] = std::from_chars(first, last, value);
    // first == last rejects both empty text and a lone "+". end != last rejects trailing
    // characters, as in "12a". A value out of the type's range sets error.
    if (first == last || error != std::errc{} || end != last) throw ConversionError(text, wanted);
    return value;
}

}  // namespace

ConversionError::ConversionError(std::string_view text, std::string_view wanted)
    : std::runtime_error("conversion error: " + quoted(text) + " is not " + std::string(wanted)) {}

int32_t toInt(std::string_view text) { return toInteger<int32_t>(text, "a 32-bit integer"); }
int64_t toLong(std::string_view text) { return toInteger<int64_t>(text, "a 64-bit integer"); }
uint8_t toUbyte(std::string_view text) { return toInteger<uint8_t>(text, "an integer from 0 to 255"); }
uint32_t toUint(std::string_view text) { return toInteger<uint32_t>(text, "an unsigned 32-bit integer"); }
uint64_t toUlong(std::string_view text) { return toInteger<uint64_t>(text, "an unsigned 64-bit integer"); }

double toDouble(std::string_view text) {
    static const char* wanted = "a decimal number";
    // The copy gives strtod the null-terminated string it needs.
    std::string s(text);
    // strtod skips leading whitespace, so any whitespace is refused here instead.
    if (s.empty() || s.find_first_of(" \t\n\r\f\v") != std::string::npos) throw ConversionError(text, wanted);
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) throw ConversionError(text, wanted);
    // strtod also reads hexadecimal; decimal text is what is asked for.
    if (s.find_first_of("xX") != std::string::npos) throw ConversionError(text, wanted);
    // Underflow also sets ERANGE but yields a tiny or zero value, which is kept. Only overflow to
    // infinity is refused.
    if (errno == ERANGE && std::isinf(value)) throw ConversionError(text, "a number within the double range");
    return value;
}

bool toBool(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    throw ConversionError(text, "true or false");
}

bool isUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // Lead bytes 0xC0 and 0xC1 can only start overlong two-byte forms, so the range starts at
        // 0xC2.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the text is refused.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // E2 82 AC gives cp 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

void checkUtf8(std::string_view text) {
    if (!isUtf8(text)) throw ConversionError(text, "valid UTF-8");
}

}  // namespace kovalt
