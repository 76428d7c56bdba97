/*
 * Feeds JSON text to Parse and ParseUtf8 and checks either that no value comes back or what the
 * returned tree holds. Results are read through kind(), text(), find() and at(), and in several
 * tests written out again with ToJson, so the reader and the writer check each other. Texts are
 * small literals, generated runs that put one unit at each position, or inputs of millions of
 * units that press on depth, speed paths and memory. The tests share no state and can run in any
 * order.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

using namespace plat::json;

namespace {

// Wraps inner in depth levels: nested(2, "[", "1", "]") gives "[[1]]". The closing text is
// repeated as a whole, so for mixed levels it must already be in reverse order, as "}]" is for
// "[{".
QString nested(int depth, const QString& open, const QString& inner, const QString& close) {
    return open.repeated(depth) + inner + close.repeated(depth);
}

} // namespace

// Each text goes through both entry points, so the UTF-16 and the UTF-8 reader must refuse the
// same things.
TEST(JsonParse, RejectsInvalidText) {
    const char* const cases[] = {
        "",           " \t\r\n",     "01",        "-01",         "00",       "+1",       "NaN",
        "Infinity",   "-Infinity",   "-",         "1.",          ".5",       "1.e3",     "1e",
        "1e+",        "0x10",        "'a'",       "[1,]",        "[,1]",     "[1,,2]",   "[1 2]",
        "{\"a\":1,}", "{,}",         "{a:1}",     "{'a':1}",     "{\"a\"1}", "{\"a\":}", "{\"a\":1 \"b\":2}",
        "[",          "]",           "{",         "}",           "[1] x",    "1 2",      "true false",
        "\"a\"\"b\"", "tru",         "nul",       "True",        "nulll",    "\"abc",    "\"abc\\\"",
        "\"\\x\"",    "\"\\U0041\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\",     "\"a\tb\"", "\"a\nb\"",
        "\"a\x01\"",  "\f1",         "1\v",
        "\xc2\xa0 1", // no-break space
        "/**/1",      "[1]//",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(Parse(QString::fromUtf8(text)).has_value()) << "accepted: " << text;
        // QByteArray(text) measures up to the first NUL, so a case with a NUL in it cannot stand
        // in this table; those are checked below with an explicit length.
        EXPECT_FALSE(ParseUtf8(QByteArray(text)).has_value()) << "accepted as UTF-8: " << text;
    }
    // U+FEFF is no blank either (the UTF-8 decoder itself drops a leading byte-order mark).
    EXPECT_FALSE(Parse(u"\uFEFF1").has_value());
    // Here the mark stands in the middle of the text, where it must not count as white space
    // between elements.
    EXPECT_FALSE(Parse(u"[1,\uFEFF2]").has_value());
    // A NUL unit raw inside a string or after a value.
    EXPECT_FALSE(Parse(QStringView(u"\"a\0b\"", 5)).has_value());
    // The length 2 takes in the NUL after the digit; without it the view would end at "1", which
    // is valid JSON.
    EXPECT_FALSE(Parse(QStringView(u"1\0", 2)).has_value());
}

// text() gives a string's decoded units, a number's or literal's spelling, and an empty string for
// arrays and objects.
TEST(JsonParse, KindsAndText) {
    struct Case {
        const char* json;
        Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {"null", Kind::Null, "null"},         {"true", Kind::Bool, "true"},
        {"false", Kind::Bool, "false"},       {"\"x y\"", Kind::String, "x y"},
        {"\"\"", Kind::String, ""},           {"42", Kind::Number, "42"},
        {"[1,2]", Kind::Array, ""},           {"{\"a\":1}", Kind::Object, ""},
        {" \t\r\n7 \r\n", Kind::Number, "7"},
    };
    for (const Case& c : cases) {
        const auto v = Parse(QString::fromUtf8(c.json));
        ASSERT_TRUE(v.has_value()) << c.json;
        EXPECT_EQ(v->kind(), c.kind) << c.json;
        EXPECT_EQ(v->text(), QString::fromUtf8(c.text)) << c.json;
    }
    EXPECT_TRUE(Parse(u"true")->boolValue());
    EXPECT_FALSE(Parse(u"false")->boolValue());
    // A string that spells true is not converted: boolValue() answers false for a value of another
    // kind.
    EXPECT_FALSE(Parse(u"\"true\"")->boolValue());
    EXPECT_EQ(Parse(u"\"s\"")->stringValue(), QStringLiteral("s"));
    // stringValue() is empty for a number, although text() gives "12" for the same value.
    EXPECT_TRUE(Parse(u"12")->stringValue().isEmpty());
}

// Numbers must come back as spelled. A trip through double would turn 1.50 into 1.5 and lose
// digits of the 30-digit case.
TEST(JsonParse, NumbersKeepTheirText) {
    const char* const cases[] = {
        "1.50", "1e3", "-0", "0", "1E+03", "2e-5", "0.000", "-12.5e-7", "123456789012345678901234567890"};
    for (const char* text : cases) {
        const auto v = Parse(QString::fromLatin1(text));
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_TRUE(v->isNumber()) << text;
        EXPECT_EQ(v->text(), QString::fromLatin1(text));
    }
    // Blanks around a number belong to the array's layout, not to the number's text, so they
    // vanish on writing while 1.50 keeps its zero.
    const auto array = Parse(u"[1.50, 1e3 ,-0]");
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(ToJson(*array), QStringLiteral("[1.50,1e3,-0]"));
}

TEST(JsonParse, ContainersAndWhitespace) {
    const auto v = Parse(u" {\r\n\t\"a\" : [ 1 , {\"b\" : null} , [ ] ] ,\n \"c\":{ } } ");
    ASSERT_TRUE(v.has_value());
    ASSERT_TRUE(v->isObject());
    // For an object size() counts its members, here a and c.
    ASSERT_EQ(v->size(), 2u);
    const Value* a = v->find(u"a");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isArray());
    ASSERT_EQ(a->size(), 3u);
    EXPECT_EQ(a->at(0).text(), QStringLiteral("1"));
    ASSERT_NE(a->at(1).find(u"b"), nullptr);
    EXPECT_TRUE(a->at(1).find(u"b")->isNull());
    EXPECT_TRUE(a->at(2).isArray());
    EXPECT_EQ(a->at(2).size(), 0u);
    EXPECT_TRUE(v->find(u"c")->isObject());
    EXPECT_EQ(v->find(u"A"), nullptr); // names compare with letter case
    EXPECT_EQ(v->find(u"missing"), nullptr);
    EXPECT_EQ(a->find(u"a"), nullptr); // not an object

    // Out of range, or not an array: a null value.
    EXPECT_TRUE(a->at(3).isNull());
    // The largest std::size_t: a bounds check that adds one to the index would wrap to 0 and let
    // it through.
    EXPECT_TRUE(a->at(static_cast<std::size_t>(-1)).isNull());
    // v has two members, yet at() does not index them: it serves arrays alone.
    EXPECT_TRUE(v->at(0).isNull());
    EXPECT_TRUE(a->members().empty());
}

// find() returns the first member of a name, but the later ones are kept in source order. Index 2
// of members() is thus the second "a", and ToJson writes four members again.
TEST(JsonParse, FirstOfDuplicateMembersWins) {
    const auto v = Parse(u"{\"a\":1,\"b\":true,\"a\":2,\"a\":\"three\"}");
    ASSERT_TRUE(v.has_value());
    ASSERT_NE(v->find(u"a"), nullptr);
    EXPECT_EQ(v->find(u"a")->text(), QStringLiteral("1"));
    ASSERT_EQ(v->members().size(), 4u);
    EXPECT_EQ(v->members()[2].second.text(), QStringLiteral("2"));
    EXPECT_EQ(ToJson(*v), QStringLiteral("{\"a\":1,\"b\":true,\"a\":2,\"a\":\"three\"}"));
}

// The expected side is a std::u16string because it must hold lone surrogates and a NUL, which
// carry their own length there.
TEST(JsonParse, Escapes) {
    struct Case {
        const char16_t* json;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"", u"\" \\ / \b \f \n \r \t"},
        {u"\"\\u0041\\u00e9\\u00E9\\u3042\"", u"A\u00e9\u00e9\u3042"},
        {u"\"x\\uD83D\\uDE00y\"", u"x\U0001F600y"},
        {u"\"\\ud83d\\ude00\"", u"\U0001F600"},
        {u"\"a\\uD800b\"", std::u16string{u'a', char16_t(0xD800), u'b'}},            // lone high surrogate
        {u"\"\\uDC00\"", std::u16string{char16_t(0xDC00)}},                          // lone low surrogate
        {u"\"\\uDE00\\uD83D\"", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}}, // reversed pair
        {u"\"\\u0000\"", std::u16string(1, u'\0')},
        {u"\"\u3042\U0001F600\u007f\"", u"\u3042\U0001F600\u007f"}, // raw units pass unchanged
    };
    for (const Case& c : cases) {
        const auto v = Parse(QStringView(c.json));
        ASSERT_TRUE(v.has_value()) << QString::fromUtf16(c.json).toStdString();
        EXPECT_EQ(v->stringValue(), QString::fromUtf16(c.expected.data(), c.expected.size()))
            << QString::fromUtf16(c.json).toStdString();
    }
    // Member names are decoded too.
    const auto obj = Parse(u"{\"\\u0061\\n\":1}");
    ASSERT_TRUE(obj.has_value());
    // The name is two units long, the decoded letter a and a line feed.
    EXPECT_NE(obj->find(u"a\n"), nullptr);
}

// The bytes e3 81 82 encode U+3042 and f0 9f 98 80 encode U+1F600, which becomes a surrogate pair
// in the QString.
TEST(JsonParse, Utf8) {
    const auto v = ParseUtf8(QByteArray("{\"k\":\"\xe3\x81\x82\xf0\x9f\x98\x80\"}"));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->find(u"k")->stringValue(), QString::fromUtf16(u"\u3042\U0001F600"));

    // Invalid bytes become U+FFFD and the text still parses.
    const auto bad = ParseUtf8(QByteArray("[\"a\xff"
                                          "b\"]"));
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->at(0).stringValue(), QString::fromUtf16(u"a\uFFFDb"));

    // Replacing a bad byte does not loosen the grammar: the missing bracket still fails the text.
    // The literal is split after \xff because b is a hex digit and would be read as part of the
    // escape.
    EXPECT_FALSE(ParseUtf8(QByteArray("[\"a\xff"
                                      "b\""))
                     .has_value());
}

// kMaxDepth itself is still accepted and one level more is not, for arrays and for objects.
TEST(JsonParse, DeepNestingIsRejected) {
    EXPECT_TRUE(Parse(nested(kMaxDepth, "[", "1", "]")).has_value());
    EXPECT_FALSE(Parse(nested(kMaxDepth + 1, "[", "1", "]")).has_value());
    EXPECT_TRUE(Parse(nested(kMaxDepth, "{\"a\":", "1", "}")).has_value());
    EXPECT_FALSE(Parse(nested(kMaxDepth + 1, "{\"a\":", "1", "}")).has_value());
    // Arrays and objects count towards one limit. Each repeat adds two levels, so this is
    // kMaxDepth + 2 deep for an even limit and kMaxDepth + 1 for an odd one, though neither kind
    // alone passes the limit.
    EXPECT_FALSE(Parse(nested(kMaxDepth / 2 + 1, "[{\"a\":", "1", "}]")).has_value());

    // A hostile message far deeper than the stack could hold, closed or not.
    EXPECT_FALSE(Parse(QString(1000000, QLatin1Char('['))).has_value());
    EXPECT_FALSE(Parse(nested(1000000, "[", "", "]")).has_value());
    // Objects that are opened and never closed, with another object as each value.
    EXPECT_FALSE(Parse(QStringLiteral("{\"a\":").repeated(500000)).has_value());
}

TEST(JsonParse, MultiMegabyteString) {
    const QString plain(20 * 1024 * 1024, QLatin1Char('x'));
    const auto v = Parse(QLatin1Char('"') + plain + QLatin1Char('"'));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->stringValue(), plain);

    // Escapes all the way through take the slow path.
    const QString escaped = QStringLiteral("ab\\n\\u3042\\/").repeated(1 << 20);
    // Each repeat is 12 units of text and decodes to 5: a, b, a line feed, U+3042 and a slash.
    const auto e = Parse(QLatin1Char('"') + escaped + QLatin1Char('"'));
    ASSERT_TRUE(e.has_value());
    const QString expected = QString::fromUtf16(u"ab\n\u3042/").repeated(1 << 20);
    EXPECT_EQ(e->stringValue(), expected);

    // Written out and read back unchanged.
    const auto back = Parse(ToJson(*e));
    // The written text differs from the input, since U+3042 now stands raw, so the decoded strings
    // are compared and not the texts.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->stringValue(), expected);
}

TEST(JsonParse, EveryUnitAtEveryPlaceOfALongRun) {
    // A run is scanned several units at a time: a unit that ends it, or one that must not,
    // is found wherever it falls in a block, in the first, middle and last blocks of a run
    // and in a remainder shorter than a block.
    struct Case {
        std::u16string written; // as it stands between the quotes
        std::u16string decoded; // empty with accepted false
        bool accepted;
    };
    // The last units must not end a run. 0x8000 and 0xFFFF are negative as signed 16-bit numbers,
    // so a signed "below 0x20" test would stop at them. 0x221F and 0x5C22 are made of the bytes of
    // a quote, a backslash and a control character, which a bytewise comparison would mistake for
    // the real ones.
    const Case cases[] = {
        {u"\\n", u"\n", true},
        {u"\\\"", u"\"", true},
        {u"\\\\", u"\\", true},
        {u"\\u0041", u"A", true},
        {std::u16string(1, char16_t(0x1F)), {}, false},
        {std::u16string(1, u'\0'), {}, false},
        {u"\t", {}, false},
        {u"\"", {}, false}, // ends the string early: what follows is no JSON
        {u" ", u" ", true},
        {std::u16string(1, char16_t(0x7F)), std::u16string(1, char16_t(0x7F)), true},
        {std::u16string(1, char16_t(0x8000)), std::u16string(1, char16_t(0x8000)), true},
        {std::u16string(1, char16_t(0xFFFF)), std::u16string(1, char16_t(0xFFFF)), true},
        {std::u16string(1, char16_t(0x221F)), std::u16string(1, char16_t(0x221F)), true},
        {std::u16string(1, char16_t(0x5C22)), std::u16string(1, char16_t(0x5C22)), true},
    };
    // Lengths below, at and just above 8 and 16, and a longer one with room for middle blocks.
    for (const int length : {1, 7, 8, 9, 16, 17, 40}) {
        for (int at = 0; at < length; ++at) {
            for (const Case& c : cases) {
                // With length 8 and at 3 the string is aaa, the unit under test, then bbbb.
                // Different letters on each side show up units that were dropped or moved.
                const std::u16string before(at, u'a');
                const std::u16string after(length - at - 1, u'b');
                const std::u16string json = u"[\"" + before + c.written + after + u"\",1]";
                const auto v = Parse(QStringView(json));
                const std::string where = QString::fromStdU16String(json).toStdString();
                ASSERT_EQ(v.has_value(), c.accepted) << where;
                if (!c.accepted)
                    continue;
                EXPECT_EQ(v->at(0).stringValue(), QString::fromStdU16String(before + c.decoded + after))
                    << where;
                // The element after the string shows that parsing went on right behind the closing
                // quote.
                EXPECT_EQ(v->at(1).text(), QStringLiteral("1")) << where;
            }
        }
    }
}

// The text has 5,888,890 digits, 999,999 commas and two brackets, 6,888,891 units, so the reserved
// room is enough without growing.
TEST(JsonParse, MillionNumbers) {
    QString text;
    text.reserve(8 * 1000000);
    text += QLatin1Char('[');
    for (int i = 0; i < 1000000; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QString::number(i);
    }
    text += QLatin1Char(']');
    const auto v = Parse(text);
    ASSERT_TRUE(v.has_value());
    ASSERT_EQ(v->size(), 1000000u);
    EXPECT_EQ(v->at(0).text(), QStringLiteral("0"));
    EXPECT_EQ(v->at(999999).text(), QStringLiteral("999999"));
    // Holds because the input has no blanks and numbers keep their spelling.
    EXPECT_EQ(ToJson(*v), text);
}

TEST(JsonParse, MillionEmptyContainers) {
    // A page's payload of nothing but empty containers, as large as the bench measures.
    const QString text = QLatin1Char('[') + QStringLiteral("[],{},").repeated(500000) + QStringLiteral("[]]");
    const auto v = Parse(text);
    ASSERT_TRUE(v.has_value());
    // The repeats give 1,000,000 containers and the closing "[]" one more. Even indexes are arrays
    // and odd ones objects, so 999999 is the last object.
    ASSERT_EQ(v->size(), 1000001u);
    EXPECT_TRUE(v->at(0).isArray());
    EXPECT_TRUE(v->at(1).isObject());
    EXPECT_EQ(v->at(999999).size(), 0u);
    EXPECT_TRUE(v->at(1000000).isArray());
    EXPECT_EQ(ToJson(*v), text);
}
