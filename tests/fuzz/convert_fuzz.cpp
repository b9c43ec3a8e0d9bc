// Number conversion and UTF-8 checking take any text: they either return or throw
// the project's conversion error, never anything else.
#include "util/convert.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto attempt = [&](auto convert) {
        try {
            (void)convert(text);
        } catch (const kovalt::ConversionError&) {
        }
    };
    attempt(kovalt::toInt);
    attempt(kovalt::toUbyte);
    attempt(kovalt::toUlong);
    attempt(kovalt::toDouble);
    attempt(kovalt::toBool);
    attempt(kovalt::checkUtf8);
    return 0;
}
