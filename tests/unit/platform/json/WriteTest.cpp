/*
 * Builds values by hand or from text and compares the exact JSON that ToJson, ToJsonAscii and
 * QuoteString write for them. Where the spelling may differ from the source, the output is parsed
 * again and the value compared instead. The later tests look at the step before writing, how
 * Value::Number turns a double or a long long into the text that is then written as it stands. One
 * test changes the process-wide locale and puts it back before it checks anything.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace plat::json;

// Members come out in the order of insertion and without blanks, and a number given as text keeps
// its spelling, so 1.50 is not shortened.
TEST(JsonWrite, CompactText) {
    Value inner = Value::Array();
    inner.append(Value::Number(1LL));
    inner.append(Value::Bool(true));
    inner.append(Value::Bool(false));
    inner.append(Value::Null());
    inner.append(Value::String(QStringLiteral("x")));
    Value v = Value::Object();
    v.insert(QStringLiteral("a"), inner);
    v.insert(QStringLiteral("b"), Value::Object());
    v.insert(QStringLiteral("c"), Value::Array());
    v.insert(QStringLiteral("n"), Value::Number(QStringLiteral("1.50")));
    EXPECT_EQ(ToJson(v), QStringLiteral("{\"a\":[1,true,false,null,\"x\"],\"b\":{},\"c\":[],\"n\":1.50}"));
    EXPECT_EQ(ToJson(Value()), QStringLiteral("null"));
    // A null QString still makes a string value, written as two quotes and not as null.
    EXPECT_EQ(ToJson(Value::String(QString())), QStringLiteral("\"\""));
}

TEST(JsonWrite, EscapesSlashAndControlCharacters) {
    // The NUL is appended separately because fromUtf16 without a size stops at the first one.
    const QString s =
        QString::fromUtf16(u"a/b\"c\\d\b\f\n\r\t\u0001\u001f\u007f\u00e9\u3042\U0001F600") + QChar(u'\0');
    // Control characters without a short escape get four hex digits in upper case, so U+001F ends
    // in 1F. U+007F and the units above it stay raw.
    const QString expected = QString::fromUtf16(
        u"\"a\\/b\\\"c\\\\d\\b\\f\\n\\r\\t\\u0001\\u001F\u007f\u00e9\u3042\U0001F600\\u0000\"");
    EXPECT_EQ(ToJson(Value::String(s)), expected);
    // Without the slash's escape only the slash stays as it is.
    QString unslashed = expected;
    // The expected text has a single backslash directly before a slash, so this replacement
    // touches nothing else.
    unslashed.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    EXPECT_EQ(QuoteString(s, false), unslashed);

    // Member names are escaped the same way.
    Value obj = Value::Object();
    // With the slash escaped, a name such as this cannot close an HTML element when the JSON is
    // placed inside a script.
    obj.insert(QStringLiteral("</a>"), Value::Null());
    EXPECT_EQ(ToJson(obj), QStringLiteral("{\"<\\/a>\":null}"));
}

TEST(JsonWrite, LoneSurrogatesAreEscaped) {
    // A lone surrogate has no UTF-8 form: written raw it reaches the browser as "?".
    struct Case {
        std::u16string units;
        const char16_t* json;
    };
    // In the case of three units the first high surrogate has no partner, as another high one
    // follows it, so it is escaped. The second pairs with 0xDE00 and stays raw.
    const Case cases[] = {
        {{char16_t(0xD800)}, u"\"\\uD800\""},
        {{u'a', char16_t(0xDC00), u'b'}, u"\"a\\uDC00b\""},
        {{char16_t(0xDE00), char16_t(0xD83D)}, u"\"\\uDE00\\uD83D\""}, // reversed pair
        {{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, u"\"\\uD83D\U0001F600\""},
        {{char16_t(0xD83D), char16_t(0xDE00)}, u"\"\U0001F600\""}, // a pair stays as it is
        {{char16_t(0xDBFF)}, u"\"\\uDBFF\""},
    };
    for (const Case& c : cases) {
        const QString s = QString::fromUtf16(c.units.data(), c.units.size());
        const QString written = ToJson(Value::String(s));
        EXPECT_EQ(written, QString::fromUtf16(c.json));
        // The flag concerns the slash alone, so turning it off must leave the surrogate escapes in
        // place.
        EXPECT_EQ(QuoteString(s, false), QString::fromUtf16(c.json));
        // Through UTF-8, as it travels to the browser, the value survives.
        const auto back = ParseUtf8(written.toUtf8());
        ASSERT_TRUE(back.has_value()) << written.toStdString();
        EXPECT_EQ(back->stringValue(), s);
    }
}

// The limit is 127 itself: U+007F stays raw and U+00E9 is escaped. A character beyond U+FFFF
// becomes two escapes, one for each surrogate, and member names follow the same rule as strings.
TEST(JsonWrite, AsciiTextEscapesEveryUnitAbove127InUpperCase) {
    Value v = Value::Object();
    v.insert(QStringLiteral("名"), Value::String(QString::fromUtf16(u"a/\u007f\u00e9\u3042\U0001F600\n")));
    v.insert(QStringLiteral("n"), Value::Number(QStringLiteral("12")));
    const QString ascii = ToJsonAscii(v);
    EXPECT_EQ(ascii, QStringLiteral("{\"\\u540D\":\"a\\/\u007f\\u00E9\\u3042\\uD83D\\uDE00\\n\",\"n\":12}"));
    for (const QChar c : ascii)
        EXPECT_LE(c.unicode(), 0x7F);
    // A lone surrogate survives the round trip.
    const QString lone(QChar(char16_t(0xDC01)));
    EXPECT_EQ(ToJsonAscii(Value::String(lone)), QStringLiteral("\"\\uDC01\""));
    EXPECT_EQ(Parse(ToJsonAscii(Value::String(lone)))->stringValue(), lone);
}

TEST(JsonWrite, RoundTrip) {
    const char16_t* const texts[] = {
        u"{\"a\":[1,-2.50,3e-7,true,false,null],\"b\":{\"c\":\"\\/\\\\\\\"\\n\\u0001\"},\"a\":{}}",
        u"[[],{},\"\",[[[\"\u3042\"]]]]",
        u"\"\\uD83D\\uDE00\"",
        u"-0",
    };
    for (const char16_t* text : texts) {
        const auto first = Parse(QStringView(text));
        ASSERT_TRUE(first.has_value()) << QString::fromUtf16(text).toStdString();
        const QString written = ToJson(*first);
        const auto second = Parse(written);
        ASSERT_TRUE(second.has_value()) << written.toStdString();
        // Compared with the first output and not with the source, because writing normalizes: an
        // escaped surrogate pair, for instance, comes back as raw units. From then on the text
        // must not change.
        EXPECT_EQ(ToJson(*second), written);
    }
    // Compact input with canonical escapes comes back byte for byte.
    const QString canonical = QStringLiteral("{\"a\":[1,-2.50,true,null],\"b\":\"x\\/y\\u001F\"}");
    // Canonical here means no blanks, the slash escaped and hex digits in upper case, the forms
    // the writer itself uses.
    EXPECT_EQ(ToJson(*Parse(canonical)), canonical);
}

// A whole number gets no decimal point, negative zero keeps its sign, and an exponent has at least
// two digits, as in 1e-07.
TEST(JsonWrite, NumberFromDouble) {
    struct Case {
        double d;
        const char* text;
    };
    const Case cases[] = {
        {3.0, "3"},      {0.5, "0.5"},     {-0.0, "-0"},
        {0.1, "0.1"},    {-1.25, "-1.25"}, {123456789.125, "123456789.125"},
        {1e21, "1e+21"}, {1e-7, "1e-07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value::Number(c.d).text(), QString::fromLatin1(c.text)) << c.text;

    // Shortest text that reads back as the same double.
    for (double d : {1.0 / 3.0, 2.0 / 3.0, 1e300, 5e-324, std::numeric_limits<double>::max()}) {
        const QString text = Value::Number(d).text();
        const std::string latin = text.toStdString();
        double back = 0;
        // from_chars does not depend on the locale, so the check reads the text the same way on
        // any machine.
        std::from_chars(latin.data(), latin.data() + latin.size(), back);
        // Exact equality is meant: the shortest text must lead back to the same double, even for
        // the smallest subnormal, 5e-324.
        EXPECT_EQ(back, d) << latin;
        EXPECT_TRUE(Parse(text).has_value()) << text.toStdString();
    }
    // The sum is not the double nearest to 0.3, so all 17 significant digits are needed to tell
    // them apart.
    EXPECT_EQ(Value::Number(0.1 + 0.2).text(), QStringLiteral("0.30000000000000004"));

    // No value for NaN or infinities: null, so the written text stays JSON.
    EXPECT_TRUE(Value::Number(std::nan("")).isNull());
    EXPECT_TRUE(Value::Number(std::numeric_limits<double>::infinity()).isNull());
}

TEST(JsonWrite, NumberFromDoubleIgnoresLocale) {
    const QLocale saved;
    // A null name only asks for the current locale. The answer is copied because later setlocale
    // calls may overwrite the returned buffer.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Takes the first locale that is installed. With none of them the C locale stays as it was,
    // and the test then covers just Qt's default locale.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name))
            break;
    }
    // Both texts are made while the foreign locales are active. German would write 1234,5 and
    // could group the digits of 1234567, and neither result would be the JSON number meant.
    const QString text = Value::Number(1234.5).text();
    const QString fromLongLong = Value::Number(1234567LL).text();
    // Both locales are restored before the expectations, so later tests in the process run under
    // the old settings.
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(saved);
    EXPECT_EQ(text, QStringLiteral("1234.5"));
    EXPECT_EQ(fromLongLong, QStringLiteral("1234567"));
}

TEST(JsonWrite, NumberFromLongLong) {
    EXPECT_EQ(Value::Number(0LL).text(), QStringLiteral("0"));
    EXPECT_EQ(Value::Number(-42LL).text(), QStringLiteral("-42"));
    EXPECT_EQ(Value::Number(LLONG_MAX).text(), QStringLiteral("9223372036854775807"));
    // The smallest long long has no positive counterpart, so a conversion that negates first would
    // overflow on it.
    EXPECT_EQ(Value::Number(LLONG_MIN).text(), QStringLiteral("-9223372036854775808"));
    EXPECT_TRUE(Value::Number(7LL).isNumber());
}
