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
    // Runs over the control characters from 1 up and past 127, where UTF-8 needs two bytes.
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
    EXPECT_EQ(JsonMemberText(o, u"s"), QString::fromUtf8("téxt")); // the first of duplicates
    EXPECT_EQ(JsonMemberText(o, u"n"), "42");
    EXPECT_EQ(JsonMemberText(o, u"b"), "true");
    EXPECT_EQ(JsonMemberText(o, u"z"), "null");
    EXPECT_EQ(JsonMemberText(o, u"o"), "");
    EXPECT_EQ(JsonMemberText(o, u"a"), "");
    EXPECT_EQ(JsonMemberText(o, u"missing"), "");
    EXPECT_EQ(JsonMemberText(o, u"S"), ""); // names compare with case
    EXPECT_EQ(JsonMemberText(nullptr, u"s"), "");
    EXPECT_EQ(JsonMemberInt(o, u"n"), 42);
    EXPECT_EQ(JsonMemberInt(o, u"s2"), 0);
    EXPECT_EQ(JsonMemberInt(o, u"big"), 0); // does not fit
    EXPECT_EQ(JsonMemberInt(o, u"missing"), 0);
    EXPECT_DOUBLE_EQ(JsonMemberFloat(o, u"f"), 1.5);
    EXPECT_DOUBLE_EQ(JsonMemberFloat(o, u"s2"), 0.0);
    ASSERT_NE(JsonMemberObject(o, u"o"), nullptr);
    EXPECT_EQ(JsonMemberInt(JsonMemberObject(o, u"o"), u"k"), 1);
    EXPECT_EQ(JsonMemberObject(o, u"a"), nullptr);
    EXPECT_EQ(JsonMemberObject(o, u"n"), nullptr);
    const plat::json::Value* none = nullptr;
    EXPECT_EQ(JsonMemberObject(none, u"o"), nullptr);
}

// The string and the number readers are stricter than the text readers: what a browser's event
// sends as another kind reads as empty there, and as its text here.
TEST(JsonMembers, TheStrictReadersTakeTheirKindAlone) {
    const auto doc = plat::json::Parse(uR"({"s":"12","n":7,"f":1.5,"b":true,"z":null,"o":{},"a":[]})");
    ASSERT_TRUE(doc.has_value());
    const plat::json::Value* o = &*doc;
    const struct {
        const char16_t* name;
        QString text;   // JsonMemberText
        QString string; // JsonMemberString
        bool present;
        int asInt;    // JsonMemberInt
        int asNumber; // JsonMemberNumberInt
    } cases[] = {
        {u"s", "12", "12", true, 12, 0}, {u"n", "7", "7", true, 7, 7},      {u"f", "1.5", "1.5", true, 0, 0},
        {u"b", "true", "", false, 0, 0}, {u"z", "null", "", false, 0, 0},   {u"o", "", "", false, 0, 0},
        {u"a", "", "", false, 0, 0},     {u"missing", "", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        bool present = !c.present;
        EXPECT_EQ(JsonMemberText(o, c.name), c.text) << name.toStdString();
        EXPECT_EQ(JsonMemberString(o, c.name, &present), c.string) << name.toStdString();
        EXPECT_EQ(present, c.present) << name.toStdString();
        EXPECT_EQ(JsonMemberInt(o, c.name), c.asInt) << name.toStdString();
        EXPECT_EQ(JsonMemberNumberInt(o, c.name), c.asNumber) << name.toStdString();
    }
    bool present = true;
    EXPECT_EQ(JsonMemberString(nullptr, u"s", &present), "");
    EXPECT_FALSE(present);
    EXPECT_EQ(JsonMemberNumberInt(nullptr, u"n"), 0);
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
