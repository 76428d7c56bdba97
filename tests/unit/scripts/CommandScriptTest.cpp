/*
 * Checks how script text becomes a list of steps and how the number after a sleep is read. Single
 * lines go through a table with the default sleep switched off, so each must give exactly one
 * step. The remaining tests cover skipped lines, the sleep inserted between steps, and the integer
 * reader by itself at the limits of 32 bits.
 */
#include "scripts/CommandScript.h"

#include <gtest/gtest.h>

namespace {

// One input line and the step it must give; text stays empty for sleeps, and value stays 0 for the
// other kinds.
struct StepCase {
    const char* line;
    CommandKind kind;
    const char* text;
    int value;
};

class OneLine : public ::testing::TestWithParam<StepCase> {};

} // namespace

TEST_P(OneLine, ClassifiesTheLine) {
    const StepCase c = GetParam();
    const CommandList steps = ParseCommandScript(QString::fromUtf8(c.line), 0);
    // An ASSERT, since the lines below read element 0.
    ASSERT_EQ(steps.size(), 1u) << c.line;
    EXPECT_EQ(steps[0].kind, c.kind) << c.line;
    EXPECT_EQ(steps[0].text, QString::fromUtf8(c.text)) << c.line;
    EXPECT_EQ(steps[0].value, c.value) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneLine,
    ::testing::Values(
        StepCase{"HTTPS://Example.com/a b", ckUrl, "HTTPS://Example.com/a b", 0},
        StepCase{"  http://x/  ", ckUrl, "http://x/", 0}, StepCase{"https", ckCallJS, "https", 0},
        StepCase{"example.com", ckCallJS, "example.com", 0}, StepCase{"SLEEP 500", ckSleep, "", 500},
        StepCase{"sleep    500", ckSleep, "", 500}, StepCase{"sleep", ckSleep, "", 0},
        StepCase{"sleep abc", ckSleep, "", 0}, StepCase{"sleep 1 2", ckSleep, "", 0},
        StepCase{"sleep\t250", ckSleep, "", 250}, StepCase{"sleep -5", ckSleep, "", -5},
        StepCase{"sleep $10", ckSleep, "", 16}, StepCase{"sleep 0x10", ckSleep, "", 16},
        StepCase{"sleep 99999999999", ckSleep, "", 0}, StepCase{"sleep500", ckCallJS, "sleep500", 0},
        StepCase{"sleep:500", ckCallJS, "sleep:500", 0}, StepCase{"include 'a.js'", ckInclude, "a.js", 0},
        StepCase{"Include \"b c.js\"", ckInclude, "b c.js", 0},
        StepCase{"include 'a.js\"", ckInclude, "'a.js\"", 0}, StepCase{"include ''", ckInclude, "", 0},
        StepCase{"include", ckInclude, "", 0}, StepCase{"include '", ckInclude, "'", 0},
        StepCase{"alert(1) # not a comment", ckCallJS, "alert(1) # not a comment", 0},
        StepCase{"<#tok_url>", ckCallJS, "<#tok_url>", 0}));

TEST(CommandScript, CommentsAndBlankLinesGiveNoSteps) {
    // The default sleep of 300 is passed to show that skipped lines do not bring in a sleep
    // either.
    EXPECT_TRUE(ParseCommandScript("", 300).empty());
    EXPECT_TRUE(ParseCommandScript("\r\n   \n\t# remark\n#x\n", 300).empty());
}

TEST(CommandScript, DefaultSleepFollowsEveryStepButSleeps) {
    const CommandList steps = ParseCommandScript("http://a/\r\nsleep 100\r\ninclude x.js\r\n", 300);
    // Three lines give five steps: address, 300, the written sleep of 100, include, 300. The
    // written sleep gets no default after it.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].kind, ckUrl);
    EXPECT_EQ(steps[1].kind, ckSleep);
    EXPECT_EQ(steps[1].value, 300);
    EXPECT_EQ(steps[2].value, 100);
    EXPECT_EQ(steps[3].kind, ckInclude);
    EXPECT_EQ(steps[4].value, 300);
    // A default of zero or below inserts nothing, so two lines stay two steps.
    EXPECT_EQ(ParseCommandScript("http://a/\nx()", 0).size(), 2u);
    EXPECT_EQ(ParseCommandScript("http://a/\nx()", -1).size(), 2u);
}

// The second argument comes back when the text is no number; 7 is not the value of any valid text
// here. Hexadecimal digits are read as a 32-bit pattern, so $FFFFFFFF is -1, whereas decimal
// 2147483648 is one too large and gives 7.
TEST(ScriptInteger, ConversionTable) {
    EXPECT_EQ(ParseScriptInteger("42", 7), 42);
    EXPECT_EQ(ParseScriptInteger("+42", 7), 42);
    EXPECT_EQ(ParseScriptInteger("-2147483648", 7), INT32_MIN);
    EXPECT_EQ(ParseScriptInteger("2147483648", 7), 7);
    EXPECT_EQ(ParseScriptInteger("xFF", 7), 255);
    EXPECT_EQ(ParseScriptInteger("XFF", 7), 255);
    EXPECT_EQ(ParseScriptInteger("$FFFFFFFF", 7), -1);
    EXPECT_EQ(ParseScriptInteger("$", 7), 7);
    EXPECT_EQ(ParseScriptInteger("", 7), 7);
    EXPECT_EQ(ParseScriptInteger("1.5", 7), 7);
    EXPECT_EQ(ParseScriptInteger("１２", 7), 7); // full-width digits are no number
}

TEST(ScriptInteger, LimitsReadWithoutOverflow) {
    // A negative hexadecimal number wraps in 32 bits; a decimal one outside the range is the default.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"-0x80000000", INT32_MIN},   {"-$80000000", INT32_MIN},
        {"-x80000000", INT32_MIN},    {"-$FFFFFFFF", 1},
        {"-$7FFFFFFF", -INT32_MAX},   {"0x80000000", INT32_MIN},
        {"2147483647", INT32_MAX},    {"-2147483649", 7},
        {"-9223372036854775808", 7},  {"-18446744073709551615", 7},
        {"-18446744073709551616", 7}, {"-$100000000", 7},
    };
    // In -$FFFFFFFF the digits are the pattern of -1, and the minus sign turns it into 1. Negating
    // 0x80000000 wraps to the same value. -$100000000 needs more than 32 bits and gives the
    // default.
    for (const auto& c : cases)
        EXPECT_EQ(ParseScriptInteger(QString::fromLatin1(c.text), 7), c.value) << c.text;
    // INT32_MIN differs from the 0 of an unreadable sleep, so this shows that the number was read
    // and passed on unclamped.
    const CommandList steps = ParseCommandScript("sleep -0x80000000\nsleep -$80000000", 0);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].value, INT32_MIN);
    EXPECT_EQ(steps[1].value, INT32_MIN);
}
