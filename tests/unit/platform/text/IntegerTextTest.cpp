// The whole-number conversion of command fields.
#include "platform/text/IntegerText.h"
#include "platform/text/Exception.h"

#include <gtest/gtest.h>
#include <optional>

// Accepted are leading spaces, an optional sign, then decimal digits or hex digits after $, x or
// 0x. Trailing spaces, tabs, line breaks and a prefix without digits are refused.
TEST(StrToInt, AcceptedAndRefusedForms) {
    const struct {
        const char* text;
        // Decimal text must fit a signed 32-bit int, but hex may use all 32 bits and wraps:
        // $FFFFFFFF gives -1 and 0x80000000 the minimum. A ninth significant digit, as in
        // $100000000, is refused. An empty optional marks text that must throw.
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"12", 12},
        {"  7", 7},
        {"+5", 5},
        {"-5", -5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$1F", 31},
        {"x10", 16},
        {"X10", 16},
        {"0x20", 32},
        {"0X20", 32},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"0x80000000", -2147483647 - 1},
        {"$0000000010", 16},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"\t1", std::nullopt},
        {"1\r\n2", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"$G", std::nullopt},
        {"１２", std::nullopt}, // full-width digits are no digits
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.value) {
            EXPECT_EQ(plat::StrToInt(text), *c.value) << c.text;
        } else {
            try {
                plat::StrToInt(text);
                // Reached only when the call did not throw. The message must quote the text
                // unchanged, blanks included.
                ADD_FAILURE() << "accepted: " << c.text;
            } catch (const plat::Exception& e) {
                EXPECT_EQ(e.message(), "'" + text + "' is not a valid integer value");
            }
        }
    }
}
