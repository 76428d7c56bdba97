// The filings window's pure helpers: file names, text decoding, quoting, the request body.
#include "core/JsonText.h"
#include "filings/DocumentArchive.h"
#include "filings/DocumentList.h"
#include "filings/ReportRun.h"
#include "platform/text/Exception.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Each of the nine reserved characters and the plain blank turns into one underscore, so the
// length stays the same. Tabs, the ideographic space and dots are kept.
TEST(FilingsHelpersTest, SanitizeFileName) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("A/B C"), QStringLiteral("A_B_C")},
        {QStringLiteral("\\/:*?\"<>|"), QStringLiteral("_________")},
        {QStringLiteral("..\tトヨタ\u3000.x"), QStringLiteral("..\tトヨタ\u3000.x")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SanitizeFileName(in), out);
}

TEST(FilingsHelpersTest, DecodeTextBytesByByteOrderMark) {
    // Explicit lengths are needed where the data holds a zero byte, which would otherwise end the
    // array. The literals are split after \xFE because a following "a" would be read as another
    // hex digit. In UTF-16 an odd last byte is dropped: FE FF 00 61 67 gives "a".
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray("\xEF\xBB\xBF\xE6\x9C\xAC"), QStringLiteral("本")},
        {QByteArray("\xEF\xBB\xBF"), QString()},
        {QByteArray("\xFF\xFE"
                    "a\0\x2C\x67",
                    6),
         QStringLiteral("a本")},
        {QByteArray("\xFE\xFF\0a\x67\x2C", 6), QStringLiteral("a本")},
        {QByteArray("\xFF\xFE"
                    "a",
                    3),
         QString()},
        {QByteArray("\xFE\xFF\0a\x67", 5), QStringLiteral("a")},
        {QByteArray("plain \xE6\x9C\xAC"), QStringLiteral("plain 本")},
        {QByteArray(), QString()},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(DecodeTextBytes(bytes), text) << bytes.toHex().toStdString();
    // A stray continuation byte, a three-byte character cut after two, and an overlong form of the
    // slash: bad UTF-8 raises with or without a mark.
    for (const QByteArray& bad :
         {QByteArray("\x83\x65\x83\x58"), QByteArray("\xEF\xBB\xBF\xE6\x9C"), QByteArray("\xC0\xAF")})
        EXPECT_THROW(DecodeTextBytes(bad), plat::Exception) << bad.toHex().toStdString();
}

TEST(FilingsHelpersTest, PlainDocumentIds) {
    for (const char* good : {"S100ABCD", "S 1", "a.b", "書類1"})
        EXPECT_TRUE(IsPlainDocumentId(QString::fromUtf8(good))) << good;
    // Dots are refused only when they are the whole name; separators, colons and control
    // characters, 0x7F included, are refused anywhere.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "a\tb", "a\x7f"})
        EXPECT_FALSE(IsPlainDocumentId(QString::fromUtf8(bad))) << bad;
}

TEST(FilingsHelpersTest, ListingMatchesTheSuffixInAnyCaseAndWalksSubfolders) {
    testsupport::TempDir dir;
    for (const char* name :
         {"a.htm", "B.HTM", "c.html", "d.xhtml", "e.htm5", "f.shtml", "sub/g.Htm", "sub/deep/h.htm"})
        dir.write(QString::fromUtf8(name), "x");
    auto names = [&](const QString& suffix) {
        QStringList found;
        // Cuts the folder off the front; the expected names have no leading slash, so dir.path()
        // must end with one.
        for (const QString& path : ListFilesBySuffix(dir.path(), suffix))
            found << path.mid(dir.path().size());
        // Makes the comparison independent of the listing order; capitals sort first, hence B.HTM
        // before a.htm.
        found.sort();
        return found;
    };
    EXPECT_EQ(names(QStringLiteral(".htm")),
              (QStringList{QStringLiteral("B.HTM"), QStringLiteral("a.htm"), QStringLiteral("sub/deep/h.htm"),
                           QStringLiteral("sub/g.Htm")}));
    EXPECT_EQ(names(QStringLiteral(".html")), QStringList{QStringLiteral("c.html")});
}

TEST(FilingsHelpersTest, JsonQuoteBasic) {
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a\"b\\c"), QStringLiteral("\"a\\\"b\\\\c\"")},
        {QStringLiteral("\r\n\t"), QStringLiteral("\"\\r\\n\\t\"")},
        {QStringLiteral("\b\f") + QChar(0x1F), QStringLiteral("\"\\u0008\\u000C\\u001F\"")},
        {QStringLiteral("/日本語\u007F"), QStringLiteral("\"/日本語\u007F\"")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(JsonQuoteBasic(in), out);
}

// The layout is compared character by character, blanks included. An empty prompt still gives its
// own message with empty content, and the document text follows as a second user message.
TEST(FilingsHelpersTest, ReportRequestBodyHasTheFixedLayout) {
    EXPECT_EQ(ReportRequestBody(QString(), QStringLiteral("本文\r\n\"x\"")),
              QStringLiteral("{  \"model\":\"gpt-4o-mini\",  \"temperature\":0.2,  \"max_tokens\": 2000,  "
                             "\"messages\":[    {\"role\":\"user\",\"content\":\"\"},    "
                             "{\"role\":\"user\",\"content\":\"本文\\r\\n\\\"x\\\"\"}  ]}"));
}

TEST(FilingsHelpersTest, QueryDatesCountWholeDaysBack) {
    // Read again when midnight passed while the dates were made.
    QDate today;
    // The index is the number of days back, which the final loop relies on.
    QString dates[4];
    do {
        today = QDate::currentDate();
        dates[0] = QueryDateToday();
        dates[1] = QueryDateMinus1();
        dates[2] = QueryDateMinus2();
        dates[3] = QueryDateMinus3();
    } while (QDate::currentDate() != today);
    // addDays crosses month ends: one day before 2024-03-01 is 2024-02-29.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dates[i], today.addDays(-i).toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace
