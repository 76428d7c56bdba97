// The insert text and the parameters of the page input messages.
#include "commands/PageInputText.h"
#include "core/Tokens.h"
#include "platform/json/Json.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(PageInputText, InsertTextCodesTokensAndTrimming) {
    // The values mix real line breaks, both break codes, stars and blanks to show which of them
    // are still treated after a token is put in.
    const QStringList tokens{"tok_a=A",         "tok_br=x<br>y", "tok_bb=p[br]q",
                             "tok_stars=1***2", "tok_nl=m\r\nn", "tok_blank=  "};
    // Stands in for the caller's expansion, which adds a CR LF at the end. InsertTextOfValue has
    // to remove that, or "hello" would come out with a line break.
    const auto expand = [&](const QString& text) {
        return ExpandTags(text, [&](const QString& name) { return TokenValue(tokens, name); }) +
               QStringLiteral("\r\n");
    };
    // The order of steps shows in the results. Blanks are trimmed after the expansion, so a blank
    // token gives an empty text. "[br]" turns into a line feed after the trimming, so "end[br]"
    // keeps its break.
    const struct {
        const char* value; // as the command chain hands it: "<br>" already CR LF
        const char* text;
    } cases[] = {
        {"hello", "hello"},
        {"  hello  ", "hello"},
        {"one[br]two", "one\ntwo"},
        {"[br]start", "\nstart"},
        {"end[br]", "end\n"},
        {"a\r\nb", "a\nb"}, // "<br>" of the command value
        {"<***tok_a>", "A"},
        {"<#tok_a>!", "A!"},
        {"<***tok_br>", "x\ny"},
        {"<***tok_bb>", "p\nq"},
        {"<***tok_stars>", "1***2"},
        {"<***tok_nl>", "mn"}, // line breaks of token values are dropped
        {"[<***tok_missing>]", "[]"},
        {"<***tok_blank>", ""},
        {"***", "#"},
        {"日本語", "日本語"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InsertTextOfValue(QString::fromUtf8(c.value), expand), QString::fromUtf8(c.text))
            << c.value;
}

TEST(PageInputText, MessageParams) {
    // The texts are compared as a whole, so the order of the fields counts as well as the
    // escaping.
    EXPECT_EQ(InsertTextParams("a\n\"b\"\\"), R"({"text":"a\n\"b\"\\"})");
    EXPECT_EQ(MouseEventParams("mousePressed", -5, 7),
              R"({"type":"mousePressed","x":-5,"y":7,"button":"left","clickCount":1})");
    EXPECT_EQ(
        KeyEventParams("keyDown", "a", "KeyA", 65, 0),
        R"({"type":"keyDown","key":"a","code":"KeyA","windowsVirtualKeyCode":65,"nativeVirtualKeyCode":65})");
    // The one key code fills both the Windows and the native field, and negative numbers pass
    // unchanged. Modifiers appear only when they are not zero: 8 and -2 do, 0 does not.
    EXPECT_EQ(
        KeyEventParams("keyUp", "\"", "\\", -1, 8),
        R"({"type":"keyUp","key":"\"","code":"\\","windowsVirtualKeyCode":-1,"nativeVirtualKeyCode":-1,"modifiers":8})");
    EXPECT_EQ(
        KeyEventParams("keyDown", "\r\n", "", 13, -2),
        R"({"type":"keyDown","key":"\r\n","code":"","windowsVirtualKeyCode":13,"nativeVirtualKeyCode":13,"modifiers":-2})");
    // A quote or backslash that was not escaped would end the string too early and make the parse
    // fail.
    EXPECT_TRUE(plat::json::Parse(KeyEventParams("keyDown", "\"", "\\", 0, 0)));
}
