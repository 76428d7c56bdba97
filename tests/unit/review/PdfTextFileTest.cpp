#include "review/PdfTextFile.h"
#include "platform/text/Exception.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The marker tells a file that cannot be opened from an empty one, which would give no bytes
// either.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(PdfTextFileContentTest, LinesEndWithCrLf) {
    struct Case {
        const char16_t* text;
        const char16_t* content;
    };
    // CR LF, a lone CR and a lone LF each end one line, so LF followed by CR ends two. A last line
    // without an end gets one, but empty text stays empty.
    const Case cases[] = {
        {u"", u""},
        {u"A\nB", u"A\r\nB\r\n"},
        {u"A\r\nB\r\n", u"A\r\nB\r\n"},
        {u"A\rB\n\nC", u"A\r\nB\r\n\r\nC\r\n"},
        {u"\n", u"\r\n"},
        {u"A\n\rB", u"A\r\n\r\nB\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfTextFileContent(QString::fromUtf16(c.text)), QString::fromUtf16(c.content));
}

TEST(WritePdfTextFileTest, Utf8WithoutMarkAndTheCountOfWhatWasWritten) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("out #1 %.txt"));
    const QString text = QStringLiteral("日本語のテキスト\nline with # and %");
    const qsizetype count = WritePdfTextFile(path, text);
    const QByteArray expected = QStringLiteral("日本語のテキスト\r\nline with # and %\r\n").toUtf8();
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(count, QString::fromUtf8(expected).size());
    EXPECT_EQ(count, text.size() + 3); // LF became CR LF, and the last line got its CR LF

    // Replacing leaves no temporary file behind.
    EXPECT_EQ(WritePdfTextFile(path, QStringLiteral("x")), 3);
    EXPECT_EQ(readAll(path), QByteArray("x\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out #1 %.txt")});
}

TEST(WritePdfTextFileTest, BackslashesAreFolderSeparators) {
    testsupport::TempDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    WritePdfTextFile(dir.path() + QStringLiteral("\\sub\\t.txt"), QStringLiteral("A"));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("sub/t.txt"))), QByteArray("A\r\n"));
}

TEST(WritePdfTextFileTest, AMissingFolderFailsAndAnEarlierFileStays) {
    testsupport::TempDir dir;
    const QString missing = dir.file(QStringLiteral("no/such/t.txt"));
    try {
        WritePdfTextFile(missing, QStringLiteral("A"));
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
    }
    // A folder in the way of the file.
    const QString existing = dir.file(QStringLiteral("keep.txt"));
    WritePdfTextFile(existing, QStringLiteral("old"));
    QDir(dir.path()).mkdir(QStringLiteral("isdir"));
    EXPECT_THROW(WritePdfTextFile(dir.file(QStringLiteral("isdir")), QStringLiteral("new")), plat::Exception);
    EXPECT_EQ(readAll(existing), QByteArray("old\r\n"));
}
