// The archive reader: methods, folders, names that would leave the folder, limits and damage.
#include "platform/zip/ZipReader.h"
#include "platform/text/Exception.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipMaker.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

namespace {

using plat::zip::Limits;
using plat::zip::ZipReader;
using testsupport::MakeZip;
using testsupport::TempDir;

// A temporary folder with one archive and the place to extract to. Put uses the same file name
// each time, so a later archive takes the place of the earlier one. Nothing here creates "out";
// tests that need it beforehand write a file into it.
struct Fixture {
    TempDir dir;
    QString Put(const QByteArray& zip) {
        dir.write(QStringLiteral("a.zip"), zip);
        return dir.file(QStringLiteral("a.zip"));
    }
    QString out() const { return dir.file(QStringLiteral("out")); }
};

// The message of the first failure of extracting every entry, or empty text.
QString ExtractAll(ZipReader& reader, const QString& folder) {
    // The loop is inside the try, so the first failure ends it and later entries are not
    // extracted.
    try {
        for (int i = 0; i < reader.Count(); ++i)
            reader.Extract(i, folder);
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return {};
}

// Opens the archive with a reader of its own and gives the failure's message, or empty text. It
// also checks that a failed Open leaves the reader closed.
QString OpenError(const QString& path, Limits limits = {}) {
    ZipReader reader(limits);
    try {
        reader.Open(path);
    } catch (const plat::Exception& e) {
        EXPECT_FALSE(reader.IsOpen());
        return e.message();
    }
    return {};
}

TEST(ZipReaderTest, ExtractsStoredDeflateAndDeflate64EntriesInNestedFolders) {
    Fixture f;
    // 19 bytes repeated 5000 times make 95000, more than the 64 KiB window of Deflate64, so the
    // window has to wrap round.
    const QByteArray html = QByteArray("<p>有価証券</p>").repeated(5000);
    const auto zip =
        MakeZip({{QStringLiteral("XBRL/"), {}, QStringLiteral("Copy")},
                 {QStringLiteral("XBRL/PublicDoc/a.htm"), html, QStringLiteral("Deflate64")},
                 {QStringLiteral("XBRL/b.txt"), QByteArray(100000, 'b'), QStringLiteral("Deflate")},
                 {QStringLiteral("c.bin"), QByteArray("stored"), QStringLiteral("Copy")}});
    ZipReader reader;
    reader.Open(f.Put(zip));
    ASSERT_EQ(reader.Count(), 4);
    // Keyed by name, so the test does not depend on the order in which the archive lists its
    // entries.
    std::map<QByteArray, int> methods;
    for (int i = 0; i < reader.Count(); ++i)
        methods[reader.At(i).rawName] = reader.At(i).method;
    // In the ZIP format 0 means stored, 8 Deflate and 9 Deflate64; a folder entry has no data and
    // counts as stored.
    EXPECT_EQ(methods, (std::map<QByteArray, int>{
                           {"XBRL/", 0}, {"XBRL/PublicDoc/a.htm", 9}, {"XBRL/b.txt", 8}, {"c.bin", 0}}));
    EXPECT_EQ(ExtractAll(reader, f.out()), QString());
    EXPECT_EQ(f.dir.read(QStringLiteral("out/XBRL/PublicDoc/a.htm")), html);
    EXPECT_EQ(f.dir.read(QStringLiteral("out/XBRL/b.txt")), QByteArray(100000, 'b'));
    EXPECT_EQ(f.dir.read(QStringLiteral("out/c.bin")), QByteArray("stored"));
    // A second extraction replaces the files.
    f.dir.write(QStringLiteral("out/c.bin"), "something longer than before");
    EXPECT_EQ(ExtractAll(reader, f.out()), QString());
    EXPECT_EQ(f.dir.read(QStringLiteral("out/c.bin")), QByteArray("stored"));
}

// The two functions must agree: a name has either a path and no fault, or a fault and no path. A
// backslash separates like a slash, and "." and empty parts are dropped. A ".." part is refused
// rather than resolved: "a\..\x" would end inside the folder, yet has no path. "a..b" is an
// ordinary name, since the dots are not a whole part. "./" has no part left and so is no path.
TEST(ZipReaderTest, EntryPathsStayInsideTheFolder) {
    const QString absolute = QStringLiteral("the name is absolute");
    const QString outside = QStringLiteral("the name leads outside the folder");
    const QString noPath = QStringLiteral("the name is no path");
    const struct {
        const char* name;
        std::optional<QString> path;
        QString fault;
    } cases[] = {
        {"a/b.htm", QStringLiteral("a/b.htm"), QString()},
        {"a\\b.htm", QStringLiteral("a/b.htm"), QString()},
        {"./a//b.htm", QStringLiteral("a/b.htm"), QString()},
        {"a..b/c", QStringLiteral("a..b/c"), QString()},
        {"../x.htm", std::nullopt, outside},
        {"a/../../x", std::nullopt, outside},
        {"a\\..\\x", std::nullopt, outside},
        {"..", std::nullopt, outside},
        {"/etc/passwd", std::nullopt, absolute},
        {"\\x", std::nullopt, absolute},
        {"C:x.htm", std::nullopt, absolute},
        {"", std::nullopt, noPath},
        {"./", std::nullopt, noPath},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::zip::RelativeEntryPath(QString::fromUtf8(c.name)), c.path) << c.name;
        EXPECT_EQ(plat::zip::EntryPathFault(QString::fromUtf8(c.name)), c.fault) << c.name;
    }
    // Joined from pieces because a char pointer, as the table uses, would end at the zero
    // character.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(plat::zip::RelativeEntryPath(withNul), std::nullopt);
    EXPECT_EQ(plat::zip::EntryPathFault(withNul), noPath);
}

// Bytes that form valid UTF-8 are shown as text and the others as \x with two hex digits. In the
// Shift_JIS name the byte 0x7B is a plain "{" and stays, while 0x96 before it is escaped.
// Backslash and quote get a backslash, so an escaped byte cannot be mistaken for a name that
// really contains "\x96". Control characters are escaped even where their encoding is valid.
TEST(ZipReaderTest, EscapedNamesShowValidUtf8AndEscapeEverythingElse) {
    const std::pair<QByteArray, QString> cases[] = {
        {"XBRL/PublicDoc/a.htm", QStringLiteral("XBRL/PublicDoc/a.htm")},
        {"\xE6\x9C\xAC\xE6\x96\x87.htm", QStringLiteral("本文.htm")},
        {"\x96\x7B\x95\xB6.htm", QStringLiteral("\\x96{\\x95\\xB6.htm")}, // Shift_JIS
        {"a\\b\"c", QStringLiteral("a\\\\b\\\"c")},
        {QByteArray("a\nb\0\x7F", 5), QStringLiteral("a\\x0Ab\\x00\\x7F")},
        {"\xE6\x9C", QStringLiteral("\\xE6\\x9C")},          // a cut sequence
        {"\xC0\xAF", QStringLiteral("\\xC0\\xAF")},          // an overlong "/"
        {"\xED\xA0\x80", QStringLiteral("\\xED\\xA0\\x80")}, // a surrogate
        {"\xC2\x85", QStringLiteral("\\xC2\\x85")},          // a C1 control character
        {"\xF0\x9F\x98\x80", QStringLiteral("\U0001F600")},
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(plat::zip::EscapedEntryName(raw), shown) << raw.toHex().toStdString();
}

TEST(ZipReaderTest, ANameThatIsNotUtf8IsRefusedAndShownEscaped) {
    Fixture f;
    const auto zip = MakeZip({{QStringLiteral("XBRL/ab.htm"), "x", QStringLiteral("Copy")}});
    ZipReader reader;
    // The new name is as long as the old one, two bytes for "ab", so the sizes and offsets in the
    // archive still hold.
    reader.Open(f.Put(testsupport::RenameZipEntry(zip, "XBRL/ab.htm", "XBRL/\x96\x7B.htm")));
    ASSERT_EQ(reader.Count(), 1);
    EXPECT_EQ(ExtractAll(reader, f.out()),
              QStringLiteral("ZIP entry name \"XBRL/\\x96{.htm\" is not valid UTF-8"));
    // The name is refused before its parent folder is made.
    EXPECT_FALSE(QFileInfo::exists(f.out() + QStringLiteral("/XBRL")));
}

TEST(ZipReaderTest, RefusesEntriesThatLeaveTheFolderAndLinks) {
    Fixture f;
    const auto zip =
        MakeZip({{QStringLiteral("aa/x.htm"), "evil", QStringLiteral("Copy")},
                 {QStringLiteral("link"), {}, QStringLiteral("Copy"), QStringLiteral("/etc/passwd")}});
    ZipReader reader;
    // The name is changed after the archive is made, again to one of equal length (8 bytes). From
    // "out" it would lead to x.htm in the fixture's folder, which is where the last checks look.
    reader.Open(f.Put(testsupport::RenameZipEntry(zip, "aa/x.htm", "../x.htm")));
    ASSERT_EQ(reader.Count(), 2);
    // The entries are told apart by name, as their order is not taken for granted.
    for (int i = 0; i < 2; ++i) {
        const plat::zip::Entry& e = reader.At(i);
        if (e.rawName == "link") {
            EXPECT_TRUE(e.isSymbolicLink);
            EXPECT_THROW(reader.Extract(i, f.out()), plat::Exception);
        } else {
            EXPECT_EQ(e.rawName, QByteArray("../x.htm"));
            EXPECT_THROW(reader.Extract(i, f.out()), plat::Exception);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(f.dir.file(QStringLiteral("x.htm"))));
    EXPECT_FALSE(QFileInfo(f.dir.file(QStringLiteral("out/link"))).isSymLink());
}

// Two kinds of link stand in the way: "out/sub" leads to an existing folder elsewhere, and
// "out/y.htm" to a file that does not exist yet. Writing through either would create a file
// outside the target, so both extractions must throw.
TEST(ZipReaderTest, NeverWritesThroughALinkInTheWay) {
    Fixture f;
    ZipReader reader;
    reader.Open(f.Put(MakeZip({{QStringLiteral("sub/x.htm"), "data", QStringLiteral("Copy")},
                               {QStringLiteral("y.htm"), "data", QStringLiteral("Copy")}})));
    TempDir elsewhere;
    // Creates "out", without which the links below could not be made.
    f.dir.write(QStringLiteral("out/keep"), "");
    QFile::link(elsewhere.path(), f.dir.file(QStringLiteral("out/sub")));
    QFile::link(elsewhere.file(QStringLiteral("y.htm")), f.dir.file(QStringLiteral("out/y.htm")));
    for (int i = 0; i < reader.Count(); ++i)
        EXPECT_THROW(reader.Extract(i, f.out()), plat::Exception) << reader.At(i).rawName.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere.file(QStringLiteral("x.htm"))));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.file(QStringLiteral("y.htm"))));
}

// The limits are, in order, the archive's size, the size of one inflated entry and the inflated
// total. The zeros shrink to a small archive, so the inflated limits are reached while the first
// one still holds.
TEST(ZipReaderTest, LimitsBoundTheArchiveEachEntryAndTheWhole) {
    Fixture f;
    const QByteArray big(300000, '\0');
    const auto zip = MakeZip({{QStringLiteral("a.bin"), big, QStringLiteral("Deflate64")},
                              {QStringLiteral("b.bin"), big, QStringLiteral("Deflate")}});
    const QString path = f.Put(zip);
    EXPECT_EQ(OpenError(path, Limits{100, 1 << 20, 1 << 20}),
              QStringLiteral("ZIP archive larger than the limit of 100 bytes: %1 bytes").arg(zip.size()));

    ZipReader perEntry(Limits{1 << 20, 200000, 1 << 30});
    perEntry.Open(path);
    EXPECT_EQ(ExtractAll(perEntry, f.out()),
              QStringLiteral("ZIP entry \"a.bin\" inflates past the limit of 200000 bytes"));

    // Here each entry of 300000 bytes is within its own limit. The reader adds up what it inflates
    // over several Extract calls, so the first entry passes and the second, which would bring the
    // total to 600000, goes past 500000.
    ZipReader whole(Limits{1 << 20, 1 << 20, 500000});
    whole.Open(path);
    EXPECT_EQ(ExtractAll(whole, f.out()),
              QStringLiteral("ZIP archive inflates past the limit of 500000 bytes in all"));
}

// The bytes this process has written so far (files, pipes, terminals).
qint64 BytesWritten() {
    // Linux counts in "wchar" the bytes passed to write calls, whether or not they reached the
    // disk. A difference of two readings therefore also shows data written to a file that was
    // deleted afterwards. It covers the whole process.
    QFile io(QStringLiteral("/proc/self/io"));
    EXPECT_TRUE(io.open(QIODevice::ReadOnly));
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    ADD_FAILURE() << "no wchar in /proc/self/io";
    return 0;
}

// The archive with the uncompressed size of its central directory entries (offset 24 of their
// headers) set to the size given.
QByteArray WithDeclaredSize(QByteArray zip, quint32 size) {
    // "PK\1\2" starts a central directory entry. The local headers keep the true size, so the two
    // disagree on purpose. The size is stored low byte first: 1000 is 0x3E8 and becomes E8 03 00
    // 00.
    for (qsizetype at = zip.indexOf(QByteArray("PK\x01\x02", 4)); at >= 0;
         at = zip.indexOf(QByteArray("PK\x01\x02", 4), at + 4)) {
        for (int i = 0; i < 4; ++i)
            zip[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    return zip;
}

// Every path below the folder with its size and a digest of its content ("<dir>" for folders),
// to compare before and after.
std::map<QString, QString> Tree(const QString& folder) {
    std::map<QString, QString> tree;
    // Hidden and system entries are listed too, so a temporary file left behind shows up as a
    // difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A folder cannot be read as a file and gives empty bytes, which are not used for it.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // The key is the path relative to the folder.
        tree[path.mid(folder.size())] =
            it.fileInfo().isDir()
                ? QStringLiteral("<dir>")
                : QStringLiteral("%1 bytes, SHA-1 %2")
                      .arg(bytes.size())
                      .arg(QString::fromLatin1(
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    }
    return tree;
}

// Each archive declares 1000 bytes but holds megabytes. The reader must stop when the output
// passes the declared size, not go on to the end and compare then.
TEST(ZipReaderTest, AnEntryStopsTheMomentItPassesItsDeclaredSize) {
    const struct {
        const char* method;
        qsizetype bytes;
    } cases[] = {{"Copy", 2 << 20}, {"Deflate", 16 << 20}, {"Deflate64", 16 << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Fixture f;
        const QByteArray zip =
            WithDeclaredSize(MakeZip({{QStringLiteral("sub/deeper/a.bin"), QByteArray(c.bytes, '\0'),
                                       QLatin1String(c.method)}}),
                             1000);
        // Makes "out" exist beforehand, so that a leftover "sub/deeper" would show in the
        // comparison of the trees.
        f.dir.write(QStringLiteral("out/keep.txt"), "kept");
        const auto before = Tree(f.out());
        // The second set allows 200000 bytes an entry, well above the declared 1000. The smaller
        // bound is met first, so the message names the declared size under both sets.
        for (const Limits& limits : {Limits{}, Limits{1 << 25, 200000, 1 << 30}}) {
            ZipReader reader(limits);
            reader.Open(f.Put(zip));
            ASSERT_EQ(reader.At(0).uncompressedSize, 1000u);
            // Read after the archive is written and opened, so that the difference covers the
            // extraction and not the test's own megabytes.
            const qint64 written = BytesWritten();
            EXPECT_EQ(
                ExtractAll(reader, f.out()),
                QStringLiteral("Damaged ZIP archive: \"sub/deeper/a.bin\" inflates past the 1000 bytes its "
                               "header gives"));
            EXPECT_LT(BytesWritten() - written, 65536) << "wrote on past the declared size";
            EXPECT_EQ(Tree(f.out()), before);
        }
    }
}

// The first entry would replace an existing file and the second would need two new folders. Both
// are damaged inside their data, so the fault appears after extraction has begun; for the stored
// entry the checksum can tell only once the data is read. The old file must survive and the new
// folders must be gone.
TEST(ZipReaderTest, AFailedEntryLeavesTheFolderAsItWas) {
    Fixture f;
    f.dir.write(QStringLiteral("out/sub/a.htm"), "the file there before");
    f.dir.write(QStringLiteral("out/keep.txt"), "kept");
    const auto before = Tree(f.out());
    QByteArray zip =
        MakeZip({{QStringLiteral("sub/a.htm"), QByteArray(100000, 'a'), QStringLiteral("Deflate")},
                 {QStringLiteral("new/x/b.htm"), QByteArray(100000, 'b'), QStringLiteral("Copy")}});
    for (const QByteArray name : {"sub/a.htm", "new/x/b.htm"}) {
        const qsizetype at = testsupport::ZipEntryDataOffset(zip, name);
        ASSERT_GE(at, 0);
        // An XOR with a value other than zero changes the byte whatever it was. Offset 50 lies
        // inside both data blocks: Deflate shrinks at most about 1032 to 1, so 100000 bytes still
        // take more than 90.
        zip[at + 50] = static_cast<char>(zip[at + 50] ^ 0x5A);
    }
    ZipReader reader;
    reader.Open(f.Put(zip));
    for (int i = 0; i < reader.Count(); ++i)
        EXPECT_THROW(reader.Extract(i, f.out()), plat::Exception) << reader.At(i).rawName.toStdString();
    EXPECT_EQ(Tree(f.out()), before);
}

TEST(ZipReaderTest, DamagedOrForeignDataGivesClearErrors) {
    Fixture f;
    // An error reply saved as a ZIP file. Its 29 bytes are enough for an end record, which takes
    // at least 22, so the reader searches and finds none; the empty file below is refused for its
    // length instead.
    EXPECT_EQ(OpenError(f.Put("{\"metadata\":{\"status\":\"404\"}}")),
              QStringLiteral("Not a ZIP archive: no end of central directory found"));
    EXPECT_EQ(OpenError(f.Put("")),
              QStringLiteral("Not a ZIP archive: too short for an end of central directory"));
    EXPECT_TRUE(
        OpenError(f.dir.file(QStringLiteral("missing.zip"))).startsWith(QStringLiteral("Cannot open file")));

    const QByteArray content = QByteArray("<html>本文</html>\n").repeated(3000);
    const QByteArray good = MakeZip({{QStringLiteral("a.htm"), content, QStringLiteral("Copy")},
                                     {QStringLiteral("b.htm"), content, QStringLiteral("Deflate64")},
                                     {QStringLiteral("c.bin"), content, QStringLiteral("BZip2")}});
    // A cut archive loses its end record.
    EXPECT_EQ(OpenError(f.Put(good.left(good.size() / 2))),
              QStringLiteral("Not a ZIP archive: no end of central directory found"));

    struct Damage {
        const char* name;
        int delta; // offset from the entry's data
        const char* message;
    };
    // One case for each way an entry can fail. A changed byte in stored data is noticed by its
    // CRC, a changed first byte of a Deflate64 stream by the decoder, and method 12 (BZip2) is
    // refused without damage.
    const Damage damages[] = {
        {"a.htm", 10, "Damaged ZIP archive: CRC mismatch in \"a.htm\""},
        {"b.htm", 0, "Deflate64 stream"},
        {"c.bin", 0, "ZIP entry \"c.bin\" uses compression method 12, which is not supported"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // A fresh copy for each case, so the damages do not add up.
        QByteArray bad = good;
        const qsizetype at = testsupport::ZipEntryDataOffset(bad, d.name);
        ASSERT_GE(at, 0);
        // "c.bin" stays whole, because its method is what must be refused.
        if (QByteArray(d.name) != "c.bin")
            bad[at + d.delta] = static_cast<char>(bad[at + d.delta] ^ 0x5A);
        ZipReader reader;
        reader.Open(f.Put(bad));
        QString message;
        for (int i = 0; i < reader.Count(); ++i) {
            // The other entries are left out, so the message can come only from the entry under
            // test.
            if (reader.At(i).rawName != d.name)
                continue;
            try {
                reader.Extract(i, f.out());
            } catch (const plat::Exception& e) {
                message = e.message();
            }
        }
        // Comparing the beginning leaves the decoder free to add its own detail after "Deflate64
        // stream".
        EXPECT_TRUE(message.startsWith(QLatin1String(d.message))) << message.toStdString();
    }
}

} // namespace
