// PCRE on UTF-16 text: inline flags, ASCII "\s", code-point escapes, fixed replacements.
#include "platform/regex/Regex.h"
#include "platform/text/Exception.h"
#include "tests/support/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The pattern is compiled anew for each call, so inline flags such as (?i) act on that one case
// only.
QString Replace(const char* pattern, const QString& subject, const QString& with) {
    return plat::regex::Regex(QString::fromUtf8(pattern)).ReplaceAll(subject, with);
}

TEST(RegexTest, ReplacesEveryMatchLeftToRightWithTheFixedText) {
    const struct {
        const char* pattern;
        QString subject;
        QString with;
        QString expected;
    } cases[] = {
        {"aa", QStringLiteral("aaaaa"), QStringLiteral("b"), QStringLiteral("bba")},
        {"(?i)<BR>", QStringLiteral("x<br>y<Br>z"), QStringLiteral("\n"), QStringLiteral("x\ny\nz")},
        {"<b>", QStringLiteral("<B>"), QStringLiteral("-"), QStringLiteral("<B>")},
        {"(?s)<a>.*?</a>", QStringLiteral("<a>1\n2</a>x<a>3</a>"), QString(), QStringLiteral("x")},
        {"<a>.*?</a>", QStringLiteral("<a>1\n2</a>x"), QString(), QStringLiteral("<a>1\n2</a>x")},
        {"(a)", QStringLiteral("a"), QStringLiteral("$1\\1"), QStringLiteral("$1\\1")},
        {"[\\x{00A0}\\x{3000}]", QStringLiteral("a\u00A0b\u3000c"), QStringLiteral(" "),
         QStringLiteral("a b c")},
        {"\\s+", QStringLiteral("a \t\n\v\f\rb\u3000\u00A0c"), QStringLiteral("_"),
         QStringLiteral("a_b\u3000\u00A0c")},
        {".", QStringLiteral("😀"), QStringLiteral("x"), QStringLiteral("x")},
        {"x*", QStringLiteral("abc"), QStringLiteral("-"), QStringLiteral("abc")},
        {"決算", QStringLiteral("第2期決算短信決算"), QStringLiteral("K"), QStringLiteral("第2期K短信K")},
    };
    // Matches do not overlap: "aa" in "aaaaa" is found at 0 and 2, and the last "a" stays, giving
    // "bba". The replacement is taken literally, so "$1\1" comes out unchanged. "." takes the
    // emoji as one character although it fills two UTF-16 units, and the empty matches of "x*" in
    // "abc" insert nothing.
    for (const auto& c : cases)
        EXPECT_EQ(Replace(c.pattern, c.subject, c.with), c.expected) << c.pattern;
}

TEST(RegexTest, BadPatternsAndBrokenTextRaise) {
    try {
        plat::regex::Regex bad(QStringLiteral("(a"));
        ADD_FAILURE() << "compiled";
    } catch (const plat::Exception& e) {
        // Offset 2 is the end of the pattern "(a", where the closing parenthesis is missed.
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Regular expression \"(a\" does not compile at offset 2")))
            << e.message().toStdString();
    }
    const plat::regex::Regex re(QStringLiteral("a"));
    // The first "a" stands before the lone surrogate and could be replaced, yet the whole call
    // throws and gives no partial result.
    const QString lone = QStringLiteral("xa") + QChar(0xD800) + QStringLiteral("a");
    EXPECT_THROW(re.ReplaceAll(lone, QStringLiteral("b")), plat::Exception);
}

// Turns the outcome of a call into text, so that success and failure can be compared in the same
// way. Exceptions of other types pass through.
QString Message(const std::function<void()>& run) {
    try {
        run();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

TEST(RegexTest, TheUtf16CheckRefusesWhatTheSearchesRefuseWithTheSameMessage) {
    const QChar high(0xD800), low(0xDC00);
    const struct {
        QString text;
        // Counted in UTF-16 units. A high surrogate at the end of the text, or a stray low one, is
        // reported at its own place; a high one followed by something else is reported at the unit
        // after it, so "a", high, "b" gives 2.
        int offset; // -1: valid
    } cases[] = {
        {QString(), -1},
        {QStringLiteral("a😀b"), -1},
        {QString(high), 0},
        {QStringLiteral("ab") + high, 2},
        {QStringLiteral("a") + high + QStringLiteral("b"), 2},
        {QString(high) + high + low, 1},
        {QString(low), 0},
        {QStringLiteral("a😀") + low, 3},
    };
    const plat::regex::Regex re(QStringLiteral("z"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const QString expected =
            c.offset < 0
                ? QStringLiteral("(no error)")
                : QStringLiteral("Text is not valid UTF-16 (a lone surrogate) at offset %1").arg(c.offset);
        EXPECT_EQ(Message([&] { plat::regex::CheckUtf16(c.text); }), expected);
        // The pattern occurs in none of the texts, so the error has to come from the check of the
        // subject and not from a match.
        EXPECT_EQ(Message([&] { re.ReplaceAll(c.text, QString()); }), expected);
    }
}

} // namespace
