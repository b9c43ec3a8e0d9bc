#pragma once
// Text-to-number conversions. Chess-text readers report their own errors; these
// throw, and the caller decides what a bad number costs: a bad option or a bad number
// in an engine's output ends the runner with status 1, while a bad number in a test
// file's operation is reported and passed over.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kovalt {

// Raised for numeric text that does not read as the wanted type, for a value out of
// its range and for invalid UTF-8. The message names the text and what it should be.
class ConversionError : public std::runtime_error {
public:
    ConversionError(std::string_view text, std::string_view wanted);
};

// Decimal integers: an optional sign (never for the unsigned ones), then digits only.
int32_t toInt(std::string_view text);
int64_t toLong(std::string_view text);
uint8_t toUbyte(std::string_view text);
uint32_t toUint(std::string_view text);
uint64_t toUlong(std::string_view text);
// A decimal number with an optional fraction and exponent, or inf / nan.
double toDouble(std::string_view text);
// "true" or "false" only.
bool toBool(std::string_view text);
// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view text);
// Throws ConversionError when the text is not well-formed UTF-8.
void checkUtf8(std::string_view text);

}  // namespace kovalt
