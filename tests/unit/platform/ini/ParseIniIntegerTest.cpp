/*
 * Runs plat::ParseIniInteger over a table of texts, each with the number it must give. The whole
 * text has to be a number, in decimal with an optional sign or in hexadecimal after 0x or $
 * without one; otherwise the caller's default comes back.
 */
#include "platform/ini/ProfileFile.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseIniInteger, DecimalAndHexadecimalForms) {
    struct Case {
        const char* text;
        int expected;
    };
    constexpr int kDefault = 9222;
    // Hexadecimal is taken as a 32-bit pattern, so 0xFFFFFFFF gives -1, while decimal must fit a
    // signed int and 2147483648 gives the default. The lowest int is written as a subtraction
    // because its digits alone do not fit an int.
    const Case cases[] = {
        {"0x2406", 9222},
        {"0X2406", 9222},
        {"$10", 16},
        {"$ff", 255},
        {"0x1", 1},
        {"42", 42},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0xFFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"0x00000000000000ff", 255},
        // Everything below gives the default.
        {"abc", kDefault},
        {"", kDefault},
        {"0x", kDefault},
        {"$", kDefault},
        {"-", kDefault},
        {"+", kDefault},
        {"2147483648", kDefault},
        {"-2147483649", kDefault},
        {"99999999999999999999", kDefault},
        {"0x100000000", kDefault},
        {"0xG1", kDefault},
        {"0x-1", kDefault},
        {"-0x10", kDefault},
        {"12abc", kDefault},
        {"1 2", kDefault},
        {"1.5", kDefault},
        {"true", kDefault},
        {"yes", kDefault},
        {"\xef\xbc\x91", kDefault}, // a full-width digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ParseIniInteger(QString::fromUtf8(c.text), kDefault), c.expected) << c.text;
}

} // namespace
