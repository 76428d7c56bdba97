/*
 * Checks the text functions of plat: trimming, splitting and joining lines, decoding and encoding
 * with or without a byte order mark, and formatting dates. Most tests walk a table of inputs and
 * expected results and print the failing input, as hex where it is raw bytes. The tests share no
 * state, but some chain functions, feeding SplitLines into JoinLinesCrLf or Encode into
 * DecodeByBom, so a fault in one can show in the test of another.
 */
#include "platform/text/Text.h"

#include <gtest/gtest.h>

namespace {

using plat::TextEncoding;

// Reads up to the first NUL, so data with a NUL inside is built with an explicit length instead.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Characters up to U+0020 go from the ends only: the blank inside "a b" stays, and a text made of
// nothing else becomes empty.
TEST(TrimControl, RemovesBlanksAndControlCharactersOnly) {
    struct Case {
        const char* in;
        const char* both;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"  a b \t\r\n", "a b", "a b \t\r\n", "  a b"},
        {"\x01x\x1f", "x", "x\x1f", "\x01x"},
        {" \t ", "", "", ""},
        {"", "", "", ""},
        // The ideographic space is above U+0020 and stays.
        {"\xe3\x80\x80x\xe3\x80\x80", "\xe3\x80\x80x\xe3\x80\x80", "\xe3\x80\x80x\xe3\x80\x80",
         "\xe3\x80\x80x\xe3\x80\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::TrimControl(U(c.in)), U(c.both)) << c.in;
        EXPECT_EQ(plat::TrimLeftControl(U(c.in)), U(c.left)) << c.in;
        EXPECT_EQ(plat::TrimRightControl(U(c.in)), U(c.right)) << c.in;
    }
}

// CRLF counts as one break, a lone CR or LF as one each, so "\n\r" is two. A break ends a line
// rather than separating two: "a\r\n" is one line, "a\n\n" is "a" and an empty line, and an empty
// text has no lines.
TEST(SplitLines, SplitsAtEveryKindOfLineBreak) {
    struct Case {
        const char* in;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"\n", {""}},
        {"\r\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        {"a\n\n", {"a", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::SplitLines(U(c.in)), c.lines) << c.in;
}

TEST(JoinLinesCrLf, EndsEveryLineWithCrLf) {
    EXPECT_EQ(plat::JoinLinesCrLf({"a", "", "b"}), U("a\r\n\r\nb\r\n"));
    EXPECT_EQ(plat::JoinLinesCrLf({}), QString());
    // The last line gets a break even if the source had none, so splitting and joining does not
    // always give back the same text.
    EXPECT_EQ(plat::JoinLinesCrLf(plat::SplitLines(U("a\nb"))), U("a\r\nb\r\n"));
}

TEST(DecodeUtf8Strict, DecodesValidTextAndSkipsTheMarkOnRequest) {
    EXPECT_EQ(plat::DecodeUtf8Strict(QByteArray("\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC")), U("日本"));
    // With false the mark is kept and arrives as the character U+FEFF.
    EXPECT_EQ(plat::DecodeUtf8Strict(QByteArray("\xEF\xBB\xBFx"), false), QString(QChar(0xFEFF)) + u'x');
    const std::optional<QString> empty = plat::DecodeUtf8Strict(QByteArray());
    // Empty input is valid: the result is present and holds an empty text, unlike the missing
    // result for invalid bytes.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(plat::DecodeUtf8Strict(QByteArray("a\0b", 3)), QStringView(u"a\0b", 3).toString());
}

// One bad sequence rejects the whole input: "ok" before a cut-off sequence is not returned as
// partial text.
TEST(DecodeUtf8Strict, RejectsEveryInvalidSequence) {
    const QByteArray cases[] = {
        QByteArray("\x93\xFA\x96\x7B"), // Japanese text in Shift-JIS
        QByteArray("\xC0\x80", 2),      // overlong NUL
        QByteArray("\xE0\x80\xAF"),     // overlong "/"
        QByteArray("\xED\xA0\x80"),     // UTF-16 surrogate
        QByteArray("\xF4\x90\x80\x80"), // above U+10FFFF
        QByteArray("\xF5\x80\x80\x80"), // invalid lead byte
        QByteArray("ok\xE6\x97"),       // sequence cut off at the end
        QByteArray("\x80"),             // lone continuation byte
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(plat::DecodeUtf8Strict(bytes).has_value()) << bytes.toHex().constData();
}

TEST(FirstLineNotUtf8, NamesTheFirstLineWithAnInvalidSequence) {
    const struct {
        QByteArray bytes;
        qsizetype line;
    } cases[] = {
        {"", 0},
        {"[Browser]\r\nPort=9222\r\n", 0},
        {"\xEF\xBB\xBF[Filings]\r\nReportPrompt=\xE8\xA6\x81\xE7\xB4\x84\r\n", 0},     // UTF-8 with its mark
        {"x=\xF0\x9F\x98\x80", 0},                                                     // four-byte sequence
        {"[Filings]\r\n; note\r\nReportPrompt=\x97\x76\x96\xF1\r\nx=\x82\xA0\r\n", 3}, // Shift_JIS
        {"\x93\xFA", 1},
        {"a\rb\nc\xC0\x80", 2},        // overlong NUL; a lone CR is no line feed
        {"a\n\nb\n\xED\xA0\x80\n", 4}, // UTF-16 surrogate
        {"a=\xE6\x97\n\xA5", 1},       // a sequence cut by the line feed
        {"a\nb\nok\xE6\x97", 3},       // cut off at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::FirstLineNotUtf8(c.bytes), c.line) << c.bytes.toHex().constData();
}

TEST(DecodeByBom, TheMarkDecidesTheEncoding) {
    struct Case {
        QByteArray bytes;
        TextEncoding encoding;
    };
    // The rows hold the same two characters in different encodings. The UTF-16 rows contain zero
    // bytes, so their length of 6 is given explicitly.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF\xE6\x97\xA5x"), TextEncoding::Utf8},
        {QByteArray("\xFF\xFE\xE5\x65x\0", 6), TextEncoding::Utf16LE},
        {QByteArray("\xFE\xFF\x65\xE5\0x", 6), TextEncoding::Utf16BE},
        {QByteArray("\xE6\x97\xA5x"), TextEncoding::System}, // the tests' code page is UTF-8
    };
    for (const Case& c : cases) {
        const plat::DecodedText decoded = plat::DecodeByBom(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(decoded.text, U("日x")) << c.bytes.toHex().constData();
    }
}

TEST(Encode, WritesTheMarkOnlyWhenAskedAndRoundTrips) {
    const QString text = U("日本 x");
    struct Case {
        TextEncoding encoding;
        bool withBom;
        // Without a mark this is the encoded first character, U+65E5, which shows both that no
        // mark was written and that the byte order is right.
        QByteArray prefix;
    };
    const Case cases[] = {
        {TextEncoding::Utf8, true, "\xEF\xBB\xBF"},   {TextEncoding::Utf8, false, "\xE6\x97\xA5"},
        {TextEncoding::Utf16LE, true, "\xFF\xFE"},    {TextEncoding::Utf16LE, false, "\xE5\x65"},
        {TextEncoding::Utf16BE, true, "\xFE\xFF"},    {TextEncoding::Utf16BE, false, "\x65\xE5"},
        {TextEncoding::System, true, "\xE6\x97\xA5"}, // the code page has no mark
    };
    for (const Case& c : cases) {
        const QByteArray bytes = plat::Encode(text, c.encoding, c.withBom);
        EXPECT_TRUE(bytes.startsWith(c.prefix)) << int(c.encoding) << c.withBom << bytes.toHex().constData();
        // Only these rows can make the round trip: DecodeByBom takes bytes without a mark as
        // System, which would not give back the UTF encodings.
        if (c.withBom) {
            const plat::DecodedText back = plat::DecodeByBom(bytes);
            EXPECT_EQ(back.text, text);
            EXPECT_EQ(back.encoding, c.encoding);
        }
    }
}

// "mm" is the month unless it follows the hour, where it means minutes: "hh:mm" gives 07:08, but
// in "hh dd mm" the day comes between and gives 03. "nn" gives the minutes, upper-case letters
// work like lower-case ones, and milliseconds are padded, 45 to 045.
TEST(FormatDateTime, ClassicPatternLetters) {
    // Month 3 and minute 8 differ, so a minute read as a month shows.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"yyyy/mm/dd hh:nn:ss:zzz", "2024/03/05 07:08:09:045"},
        {"yyyymmddhhnnsszzz", "20240305070809045"},
        {"yyyymmdd_hhnnss_zzz", "20240305_070809_045"},
        {"hhnnss_zzz", "070809_045"},
        {"yyyymmdd", "20240305"},
        {"hh:mm", "07:08"},
        {"hhmm", "0708"},
        {"dd.mm.yy", "05.03.24"},
        {"hh dd mm", "07 05 03"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"log_yyyy.txt", "log_2024.txt"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::FormatDateTime(U(c.pattern), when), U(c.expected)) << c.pattern;

    const QDateTime late(QDate(1999, 12, 31), QTime(23, 59, 58, 999));
    EXPECT_EQ(plat::FormatDateTime(U("yyyy/mm/dd hh:nn:ss:zzz"), late), U("1999/12/31 23:59:58:999"));
}

} // namespace
