#include "platform/json/Json.h"

#include <gtest/gtest.h>

using namespace plat::json;

namespace {

// A long run of text that needs no escape, and one with every kind of escape in it (as a page's
// text has them: most units are plain).
const QString kPlain = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789-_").repeated(4000);
const QString kEscaped =
    QStringLiteral(
        "abcdefghijklmnopqrstuvwxyz0123456789 \\\"q\\\" \\\\ \\/ \\b\\f\\n\\r\\t \\u3042\\ud83d\\ude00 ")
        .repeated(4000);

// The text as a fresh buffer of its own, as a received message is.
QString owned(const QString& text) {
    return QString(text.constData(), text.size());
}

// Whether the string's units lie inside the buffer [begin, begin + size).
bool inside(const QString& string, const QChar* begin, qsizetype size) {
    return string.constData() >= begin && string.constData() + string.size() <= begin + size;
}

} // namespace

TEST(JsonParseTaking, GivesTheValueParseGives) {
    const QString cases[] = {
        QLatin1Char('"') + kPlain + QLatin1Char('"'),
        QLatin1Char('"') + kEscaped + QLatin1Char('"'),
        QStringLiteral("{\"method\":\"M\",\"params\":{\"payload\":\"") + kEscaped +
            QStringLiteral("\",\"n\":3},\"sessionId\":\"S\"}"),
        QStringLiteral("[1,\"short\",\"") + kPlain + QStringLiteral("\",{\"a\":[true,null]}]"),
        // Two long strings: the longer is taken, the other copied.
        QStringLiteral("[\"") + kPlain.left(70000) + QStringLiteral("\",\"") + kPlain + QStringLiteral("\"]"),
        // A long member name is never taken; the value beside it is.
        QStringLiteral("{\"") + kPlain + QStringLiteral("\":\"") + kPlain + QStringLiteral("x\"}"),
        QStringLiteral("{\"") + kPlain + QStringLiteral("\":1}"),
        // No string long enough.
        QStringLiteral("{\"a\":\"") + kPlain.left(1000) + QStringLiteral("\"}"),
        QStringLiteral(" [ \"") + kPlain + QStringLiteral("\" ] \r\n"),
    };
    std::vector<QString> all(std::begin(cases), std::end(cases));
    // The longest plain run first, last or between escapes, with shorter runs beside it.
    for (const char* head : {"", "\\n", "ab\\\"c\\u3042", "\\ud83d\\ude00"})
        for (const char* tail : {"", "\\t", "x\\\\y\\ud83d\\ude00z", "\\u0000"})
            all.push_back(QStringLiteral("[0,\"") + QString::fromUtf8(head) + kPlain +
                          QString::fromUtf8(tail) + QString::fromUtf8(head) + kPlain.left(100) +
                          QStringLiteral("\",1]"));
    for (const QString& c : all) {
        const auto expected = Parse(c);
        ASSERT_TRUE(expected.has_value());
        QString text = owned(c);
        const auto taken = ParseTaking(text);
        ASSERT_TRUE(taken.has_value()) << c.left(60).toStdString();
        EXPECT_EQ(ToJson(*taken), ToJson(*expected)) << c.left(60).toStdString();
    }
}

TEST(JsonParseTaking, TheLongStringKeepsTheTextsBuffer) {
    for (const QString& body : {kPlain, kEscaped}) {
        QString text = owned(QStringLiteral("{\"id\":1,\"value\":\"") + body + QStringLiteral("\"}"));
        const QChar* const buffer = text.constData();
        const qsizetype size = text.size();
        const auto v = ParseTaking(text);
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(text.isEmpty());
        const QString& value = v->find(u"value")->stringValue();
        EXPECT_EQ(value, Parse(QLatin1Char('"') + body + QLatin1Char('"'))->stringValue());
        EXPECT_TRUE(inside(value, buffer, size));
        EXPECT_EQ(v->find(u"id")->text(), QStringLiteral("1"));
    }
}

TEST(JsonParseTaking, TheLongestRunOfAnEscapedStringStaysWhereItLies) {
    // A page's call as the browser sends it: the request's JSON quoted inside the message, a
    // long plain value in the middle of it and escapes on both sides.
    const QString request = QStringLiteral("{\"id\":\"7\",\"params\":{\"value\":\"") + kPlain +
                            QStringLiteral("\"},\"tail\":\"a\\nb\"}");
    QString text = owned(QStringLiteral("{\"method\":\"M\",\"params\":{\"payload\":") + QuoteString(request) +
                         QStringLiteral("}}"));
    const QChar* const run = text.constData() + text.indexOf(kPlain);
    const auto v = ParseTaking(text);
    ASSERT_TRUE(v.has_value());
    const QString& payload = v->find(u"params")->find(u"payload")->stringValue();
    EXPECT_EQ(payload, request);
    EXPECT_EQ(payload.constData() + payload.indexOf(kPlain), run);
}

TEST(JsonParseTaking, TheCallerDecidesWithTheRestOfTheValue) {
    const QString message =
        QStringLiteral("{\"method\":\"keep\",\"params\":{\"payload\":\"") + kEscaped + QStringLiteral("\"}}");
    const QString decoded = Parse(message)->find(u"params")->find(u"payload")->stringValue();
    for (const bool take : {false, true}) {
        QString text = owned(message);
        const QChar* const buffer = text.constData();
        QString methodSeen, payloadSeen = QStringLiteral("unasked");
        const auto v = ParseTaking(text, [&](const Value& rest) {
            methodSeen = rest.find(u"method")->text();
            payloadSeen = rest.find(u"params")->find(u"payload")->stringValue();
            return take;
        });
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(methodSeen, QStringLiteral("keep"));
        EXPECT_EQ(payloadSeen, QString()); // not filled in yet
        const QString& payload = v->find(u"params")->find(u"payload")->stringValue();
        EXPECT_EQ(payload, decoded);
        // Not taken: the text stays as it was, for the caller's later use.
        EXPECT_EQ(text.isEmpty(), take);
        if (!take) {
            EXPECT_EQ(text, message);
        }
        EXPECT_EQ(inside(payload, buffer, message.size()), take);
    }
}

TEST(JsonParseTaking, TextsItCannotTakeStayAsTheyWere) {
    const QString message = QStringLiteral("[\"") + kPlain + QStringLiteral("\"]");
    const QString decoded = Parse(message)->at(0).stringValue();

    // Shared with another holder.
    QString shared = owned(message);
    const QString other = shared;
    auto v = ParseTaking(shared);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->at(0).stringValue(), decoded);
    EXPECT_EQ(shared, message);
    EXPECT_FALSE(inside(v->at(0).stringValue(), other.constData(), other.size()));

    // A buffer far larger than the string: taking it would hold the room for nothing.
    QString roomy = owned(message);
    roomy.reserve(message.size() * 4);
    v = ParseTaking(roomy);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->at(0).stringValue(), decoded);
    EXPECT_EQ(roomy, message);

    // Borrowed units the string does not own.
    QString borrowed = QString::fromRawData(message.constData(), message.size());
    v = ParseTaking(borrowed);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->at(0).stringValue(), decoded);
    EXPECT_EQ(borrowed, message);

    // Not JSON: nothing is taken.
    for (const QString& bad : {message + QStringLiteral(" x"), message.chopped(1),
                               QStringLiteral("[\"") + kPlain + QStringLiteral("\\x\"]")}) {
        QString text = owned(bad);
        EXPECT_FALSE(ParseTaking(text).has_value());
        EXPECT_EQ(text, bad);
    }
}

TEST(JsonParseTaking, AStringOfEscapesGivesItsRoomBack) {
    // Six units of text for each unit of the string.
    QString text = owned(QLatin1Char('"') + QStringLiteral("\\u0041").repeated(100000) + QLatin1Char('"'));
    const auto v = ParseTaking(text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->stringValue(), QString(100000, QLatin1Char('A')));
    EXPECT_LE(v->stringValue().capacity(), 2 * v->stringValue().size());
}

TEST(JsonValue, TakeTextMovesAStringOut) {
    auto v =
        Parse(QStringLiteral("{\"s\":\"") + kPlain + QStringLiteral("\",\"n\":12,\"b\":false,\"z\":null}"));
    ASSERT_TRUE(v.has_value());
    const QChar* const units = v->find(u"s")->stringValue().constData();
    const QString s = v->find(u"s")->takeText();
    EXPECT_EQ(s, kPlain);
    EXPECT_EQ(s.constData(), units);
    EXPECT_TRUE(s.isDetached());
    EXPECT_TRUE(v->find(u"s")->isString());
    EXPECT_EQ(v->find(u"s")->stringValue(), QString());
    // Other kinds give their text and keep it.
    EXPECT_EQ(v->find(u"n")->takeText(), QStringLiteral("12"));
    EXPECT_EQ(v->find(u"n")->text(), QStringLiteral("12"));
    EXPECT_EQ(v->find(u"b")->takeText(), QStringLiteral("false"));
    EXPECT_EQ(v->find(u"z")->takeText(), QStringLiteral("null"));
}
