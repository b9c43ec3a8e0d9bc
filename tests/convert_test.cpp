/*
 * Checks the text readers: integers of several widths and signedness accept only exact decimal
 * text, doubles and bools accept fixed spellings, and a failed read throws ConversionError with a
 * message naming the text and the target type. It also checks that UTF-8 checking passes
 * well-formed text and refuses malformed byte sequences.
 */
#include "util/convert.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace kovalt;

TEST(Convert, IntegersReadDecimalTextOnly) {
    EXPECT_EQ(toInt("007"), 7);
    EXPECT_EQ(toInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(toInt("+12"), 12);
    EXPECT_EQ(toUbyte("255"), 255);
    EXPECT_EQ(toUlong("18446744073709551615"), UINT64_MAX);
    // No trimming is done: a blank on either side fails, as does hexadecimal, and 2147483648 is
    // one past the 32-bit maximum.
    for (const char* bad : {"", "-", "+", "+-1", "1x", " 1", "1 ", "0x10", "2147483648"})
        EXPECT_THROW(toInt(bad), ConversionError) << bad;
    EXPECT_THROW(toUbyte("256"), ConversionError);
    EXPECT_THROW(toUbyte("-1"), ConversionError);
    // A minus sign is refused by the unsigned readers even when the value would be zero.
    EXPECT_THROW(toUint("-0"), ConversionError);
    // The unsigned readers take digits only, a plus sign included.
    for (const char* bad : {"+1", "+0", "+"}) {
        EXPECT_THROW(toUbyte(bad), ConversionError) << bad;
        EXPECT_THROW(toUint(bad), ConversionError) << bad;
        EXPECT_THROW(toUlong(bad), ConversionError) << bad;
    }
    // Unlike the unsigned readers, the signed readers take a leading plus.
    EXPECT_EQ(toLong("+9"), 9);
}

TEST(Convert, DoublesAndBools) {
    EXPECT_DOUBLE_EQ(toDouble("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(toDouble("15e-4"), 0.0015);
    EXPECT_TRUE(std::isinf(toDouble("inf")));
    EXPECT_TRUE(std::isnan(toDouble("nan")));
    // "1e999" is outside the double range and throws, while the spelled-out "inf" reads.
    for (const char* bad : {"", "1.5s", "0x1p3", " 2", "1e999"}) EXPECT_THROW(toDouble(bad), ConversionError) << bad;
    EXPECT_TRUE(toBool("true"));
    EXPECT_FALSE(toBool("false"));
    EXPECT_THROW(toBool("True"), ConversionError);
}

TEST(Convert, MessageNamesTheTextAndTheType) {
    try {
        toInt("12a");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "conversion error: '12a' is not a 32-bit integer");
    }
}

TEST(Convert, Utf8) {
    EXPECT_NO_THROW(checkUtf8("plain ascii"));
    EXPECT_NO_THROW(checkUtf8("\xe2\x99\x94 king"));
    for (const char* bad : {"\xff", "\xc0\xaf", "\xe2\x99", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_THROW(checkUtf8(bad), ConversionError);
}
