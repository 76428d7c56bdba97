#include "core/JsonText.h"

#include <gtest/gtest.h>

TEST(JsonQuote, EscapesTheTableAndNothingElse) {
    const QString in = QString::fromUtf8("\"\\\r\n") + QChar(1) + QChar(8) + QChar(9) + QChar(12) +
                       QChar(31) + QChar(127) + QString::fromUtf8("/日本");
    EXPECT_EQ(JsonQuote(in), QString::fromUtf8("\"\\\"\\\\\\r\\n\\u0001\\b\\t\\f\\u001F") + QChar(127) +
                                 QString::fromUtf8("/日本\""));
    EXPECT_EQ(JsonEscape(in), JsonQuote(in).mid(1, JsonQuote(in).size() - 2));
    EXPECT_EQ(JsonQuote(""), "\"\"");
    EXPECT_EQ(JsonEscape(""), "");
}

TEST(JsonQuote, SurrogatePairsPassUnchanged) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(JsonQuote(emoji), "\"" + emoji + "\"");
}

TEST(JsonQuote, QuotedTextParsesBackToTheSameText) {
    QString all;
    for (int u = 1; u < 200; ++u)
        all += QChar(u);
    const auto v = plat::json::Parse(JsonQuote(all));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->stringValue(), all);
}

TEST(JsQuote, EscapesOnlyBackslashAndQuote) {
    EXPECT_EQ(JsQuote("a\\b\"c\nd"), "\"a\\\\b\\\"c\nd\"");
}

TEST(JsonMembers, ReadersFollowTheirRules) {
    const auto doc = plat::json::Parse(
        uR"({"s":"t\u00e9xt","n":42,"f":1.5,"big":12345678901,"b":true,"z":null,"o":{"k":1},"a":[1],"s2":"12x","s":"second"})");
    ASSERT_TRUE(doc.has_value());
    const plat::json::Value* o = &*doc;
    EXPECT_EQ(JsonMemberText(o, "s"), QString::fromUtf8("téxt")); // the first of duplicates
    EXPECT_EQ(JsonMemberText(o, "n"), "42");
    EXPECT_EQ(JsonMemberText(o, "b"), "true");
    EXPECT_EQ(JsonMemberText(o, "z"), "null");
    EXPECT_EQ(JsonMemberText(o, "o"), "");
    EXPECT_EQ(JsonMemberText(o, "a"), "");
    EXPECT_EQ(JsonMemberText(o, "missing"), "");
    EXPECT_EQ(JsonMemberText(o, "S"), ""); // names compare with case
    EXPECT_EQ(JsonMemberText(nullptr, "s"), "");
    EXPECT_EQ(JsonMemberInt(o, "n"), 42);
    EXPECT_EQ(JsonMemberInt(o, "s2"), 0);
    EXPECT_EQ(JsonMemberInt(o, "big"), 0); // does not fit
    EXPECT_EQ(JsonMemberInt(o, "missing"), 0);
    EXPECT_DOUBLE_EQ(JsonMemberFloat(o, "f"), 1.5);
    EXPECT_DOUBLE_EQ(JsonMemberFloat(o, "s2"), 0.0);
    ASSERT_NE(JsonMemberObject(o, "o"), nullptr);
    EXPECT_EQ(JsonMemberInt(JsonMemberObject(o, "o"), "k"), 1);
    EXPECT_EQ(JsonMemberObject(o, "a"), nullptr);
    EXPECT_EQ(JsonMemberObject(o, "n"), nullptr);
    EXPECT_EQ(JsonMemberObject(nullptr, "o"), nullptr);
}

// The review's and the SQL engine's requests quote with JsonQuote, the filings report's and the
// page generator's with JsonQuoteBasic; the two differ on backspace, form feed and a lone
// surrogate, and each request keeps its bytes.
TEST(RequestQuotingTest, TheTwoFormsOnTheWire) {
    const QString lone = QString(QChar(0xD800)) + u'x' + QChar(0xDC00);
    const struct {
        QString text;
        QByteArray quote;
        QByteArray basic;
    } cases[] = {
        {QStringLiteral("a\"b\\c/"), R"("a\"b\\c/")", R"("a\"b\\c/")"},
        {QStringLiteral("\r\n\t") + QChar(0x01) + QChar(0x1F), R"("\r\n\t\u0001\u001F")",
         R"("\r\n\t\u0001\u001F")"},
        {QStringLiteral("日本\u007F😀"), "\"日本\x7F😀\"", "\"日本\x7F😀\""},
        {QStringLiteral("\b\f"), R"("\b\f")", R"("\u0008\u000C")"},
        {lone, R"("\uD800x\uDC00")", "\"?x?\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonQuote(c.text).toUtf8(), c.quote) << c.quote.toStdString();
        EXPECT_EQ(JsonQuoteBasic(c.text).toUtf8(), c.basic) << c.basic.toStdString();
    }
}
