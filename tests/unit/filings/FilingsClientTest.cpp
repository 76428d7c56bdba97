// The document list query and the download, extraction and merge against the fake service.
#include "tests/support/ZipMaker.h"
#include "tests/support/core/ReportWindowProbe.h"
#include "tests/unit/filings/FilingsFixture.h"

#include <QApplication>
#include <QFileInfo>

namespace {

using filingstest::FilingsFixture;
using testsupport::FakeFilingsServer;
using testsupport::HttpReply;

// The fake lists are registered under this date and asked for with it, so the two uses must stay
// the same.
const QString kDate = QStringLiteral("2024-06-28");

// The body goes out as given, which lets a case serve text that is not JSON or not the expected
// object.
HttpReply Json(const QByteArray& body) {
    return testsupport::ContentReply("application/json", body);
}

HttpReply Status(int status) {
    HttpReply reply;
    reply.status = status;
    return reply;
}

// Each row serves one list reply and checks three traces: the id returned, the memo text and the
// saved file. The search is a case-sensitive substring match that passes over entries without a
// usable docID and array items that are not objects. A null filer name is matched as the text
// null, which is why "ul" finds S5.
TEST(FilingsClientTest, ListQueryPicksTheFirstMatchingEntryWithADocId) {
    const struct {
        const char* what;
        HttpReply reply;
        QString search;
        QString result; // the document id part
        QString logged; // the one memo line, or empty
        // A reply that is not JSON is still saved before it is refused, so it counts 1. The 404
        // and 204 rows count 0: even a success status other than 200 ends the query before saving.
        int savedFiles;
    } cases[] = {
        {"first match wins",
         FakeFilingsServer::List({{QStringLiteral("株式会社アルファ"), QStringLiteral("S1")},
                                  {QStringLiteral("アルファ商事"), QStringLiteral("S2")}}),
         QStringLiteral("アルファ"), QStringLiteral("S1"), QString(), 1},
        {"match in the middle, case-sensitive",
         FakeFilingsServer::List({{QStringLiteral("ABC Holdings"), QStringLiteral("S1")},
                                  {QStringLiteral("xabcx"), QStringLiteral("S2")}}),
         QStringLiteral("abc"), QStringLiteral("S2"), QString(), 1},
        {"full-width does not match half-width",
         FakeFilingsServer::List({{QStringLiteral("ＡＢＣ"), QStringLiteral("S1")}}), QStringLiteral("ABC"),
         QString(), QString(), 1},
        {"entry without docID passed over",
         Json(R"({"results":[{"filerName":"アルファ"},{"filerName":"アルファ","docID":""},"x",3,null,[],)"
              R"({"filerName":"アルファ","docID":"S9"}]})"),
         QStringLiteral("アルファ"), QStringLiteral("S9"), QString(), 1},
        {"null filer name reads null", Json(R"({"results":[{"filerName":null,"docID":"S5"}]})"),
         QStringLiteral("ul"), QStringLiteral("S5"), QString(), 1},
        {"empty object", Json("{}"), QStringLiteral("a"), QString(), QString(), 1},
        {"results not an array", Json(R"({"results":{"filerName":"a","docID":"S1"}})"), QStringLiteral("a"),
         QString(), QString(), 1},
        {"not JSON", Json("<html>maintenance</html>"), QStringLiteral("a"), QString(),
         QStringLiteral("EDINET err: the document list reply is not a JSON object"), 1},
        {"a JSON array", Json(R"([{"filerName":"a","docID":"S1"}])"), QStringLiteral("a"), QString(),
         QStringLiteral("EDINET err: the document list reply is not a JSON object"), 1},
        {"404", Status(404), QStringLiteral("a"), QString(), QStringLiteral("EDINET HTTP=404"), 0},
        {"204", Status(204), QStringLiteral("a"), QString(), QStringLiteral("EDINET HTTP=204"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row keeps the memo and the output folder free of what earlier
        // rows left, which the exact comparisons below rely on.
        FilingsFixture f;
        f.filings.SetList(kDate, c.reply);
        const QString result = f.window->FindFilerDocument(c.search, kDate);
        // A hit reads id|entry, so the part before the first bar is the id. An empty result gives
        // an empty part, which fits the rows without a hit.
        EXPECT_EQ(result.section(u'|', 0, 0), c.result);
        EXPECT_EQ(f.window->memoLog->toPlainText(), c.logged);
        const QStringList saved = f.outputFiles(QStringLiteral("edinet_*.json"));
        // This has to stop the test on a mismatch, since saved[0] is read next.
        ASSERT_EQ(saved.size(), c.savedFiles);
        if (c.savedFiles) {
            // The file is a UTF-8 byte order mark followed by the reply's bytes unchanged, not a
            // reformatted JSON text.
            EXPECT_EQ(f.outputBytes(saved[0]), "\xEF\xBB\xBF" + c.reply.body);
        }
    }
}

// The entry loses its blanks and has its slash escaped as \/, but 1.50 keeps its spelling, which a
// trip through a double would turn into 1.5. The bar inside the name stays as it is, so a reader
// must split at the first bar only.
TEST(FilingsClientTest, TheHitCarriesItsEntryAsCompactJson) {
    FilingsFixture f;
    f.filings.SetList(kDate,
                      Json(R"({"results":[ {"docID" : "S1", "filerName":"日本/株式|会社", "n":1.50} ]})"));
    EXPECT_EQ(f.window->FindFilerDocument(QStringLiteral("株式"), kDate),
              QStringLiteral(R"(S1|{"docID":"S1","filerName":"日本\/株式|会社","n":1.50})"));
}

TEST(FilingsClientTest, ListFailuresAreLoggedWithoutTheKey) {
    // The short time-out of 300 ms ends the request to the server that never answers; without it
    // the test would sit through a longer wait.
    FilingsFixture f(plat::zip::Limits{}, 300);
    HttpReply silent;
    silent.neverAnswer = true;
    f.filings.SetList(kDate, silent);
    EXPECT_EQ(f.window->FindFilerDocument(QStringLiteral("a"), kDate), QString());
    EXPECT_TRUE(f.window->memoLog->toPlainText().startsWith(QStringLiteral("EDINET err: ")));
    // A reply file that cannot be written: the hit is not searched.
    f.filings.SetList(kDate, FakeFilingsServer::List({{QStringLiteral("a"), QStringLiteral("S1")}}));
    // A plain file named output takes the folder's place, so nothing can be created beneath it.
    // This works only while no earlier step has made output a folder, which is why the query that
    // fails without saving comes first.
    f.dir.write(QStringLiteral("output"), "a file where the folder should be");
    f.window->memoLog->clear();
    EXPECT_EQ(f.window->FindFilerDocument(QStringLiteral("a"), kDate), QString());
    EXPECT_TRUE(
        f.window->memoLog->toPlainText().startsWith(QStringLiteral("EDINET err: Cannot create file")));
    f.ExpectNoKeyLogged();
}

// One way for a download to fail. The cases share the checks in the loop and differ in what
// arrange sets up on a new fixture before the call.
struct DownloadCase {
    const char* what;
    QString docId;
    std::function<void(FilingsFixture&)> arrange;
    QString logStart; // the first memo line starts so
    // Whether something stands at S1.zip afterwards. That holds when the reply was stored and
    // failed later, and also when the case itself put a folder of that name there.
    bool archiveWritten;
};

// The failures come at different stages: the id, the request, the storing, the reading of the
// archive, its extraction and the decoding of its text. Failures up to the download leave no
// S1.zip, while later ones keep it for inspection.
TEST(FilingsClientTest, DownloadFailuresGiveAnEmptyResultAndTheirLine) {
    // At 300000 bytes this is over both the download limit of 200000 and the entry limit of
    // 100000, so how it is packed decides which limit is met first.
    const QByteArray big(300000, 'x');
    const DownloadCase cases[] = {
        {"404", QStringLiteral("S1"),
         [](FilingsFixture& f) { f.filings.SetDocument(QStringLiteral("S1"), Status(404)); },
         QStringLiteral("ZIP HTTP=404"), false},
        {"204", QStringLiteral("S1"),
         [](FilingsFixture& f) { f.filings.SetDocument(QStringLiteral("S1"), Status(204)); },
         QStringLiteral("ZIP HTTP=204"), false},
        {"200 that is no archive", QStringLiteral("S1"),
         [](FilingsFixture& f) {
             f.filings.SetDocument(QStringLiteral("S1"),
                                   Json(R"({"metadata":{"status":"404","message":"Not Found"}})"));
         },
         QStringLiteral("ZIP err: Not a ZIP archive: no end of central directory found"), true},
        {"entry inflating past the cap", QStringLiteral("S1"),
         [&](FilingsFixture& f) {
             // The entry must be compressed here. Stored as it is, it would push the archive over
             // 200000 bytes and the download would fail before the entry limit was reached.
             f.filings.SetDocument(QStringLiteral("S1"), FakeFilingsServer::Archive(testsupport::MakeZip(
                                                             {{QStringLiteral("XBRL/a.htm"), big}})));
         },
         QStringLiteral("ZIP err: ZIP entry \"XBRL/a.htm\" inflates past the limit of 100000 bytes"), true},
        {"entry inflating past its declared size after a good one", QStringLiteral("S1"),
         [&](FilingsFixture& f) {
             // The good entry a.htm comes first so that the failure strikes with a file possibly
             // already extracted; the folder check in the loop then proves that it was removed.
             QByteArray zip =
                 testsupport::MakeZip({{QStringLiteral("XBRL/PublicDoc/a.htm"), "<p>a</p>"},
                                       {QStringLiteral("XBRL/b.htm"), big, QStringLiteral("Deflate")}});
             // b.htm's central directory entry (the second) says 1000 bytes at offset 24.
             const qsizetype central =
                 zip.indexOf(QByteArray("PK\x01\x02", 4), zip.indexOf("PK\x01\x02") + 4);
             // 1000 is 0x3E8, written low byte first as E8 03 00 00. The explicit length 4 is
             // needed because a C string would end at the first zero byte. Four bytes replace
             // four, so the offsets in the archive stay valid.
             zip.replace(central + 24, 4, QByteArray("\xE8\x03\x00\x00", 4));
             f.filings.SetDocument(QStringLiteral("S1"), FakeFilingsServer::Archive(zip));
         },
         QStringLiteral(
             "ZIP err: Damaged ZIP archive: \"XBRL/b.htm\" inflates past the 1000 bytes its header "
             "gives"),
         true},
        {"archive past the cap", QStringLiteral("S1"),
         [&](FilingsFixture& f) {
             // These bytes are no ZIP archive at all, so the message about the size shows that the
             // limit acts before the content is looked at.
             f.filings.SetDocument(QStringLiteral("S1"), FakeFilingsServer::Archive(big));
         },
         QStringLiteral("ZIP err: response body larger than 200000 bytes"), false},
        {"HTML in a legacy encoding", QStringLiteral("S1"),
         [](FilingsFixture& f) {
             // The byte 0x83 can only continue a UTF-8 sequence, and here it follows a plain ">",
             // so strict decoding has to fail.
             f.filings.SetDocument(QStringLiteral("S1"),
                                   FakeFilingsServer::Archive(testsupport::MakeZip(
                                       {{QStringLiteral("a.htm"), "<p>\x83\x65\x83\x58\x83\x67</p>"}})));
         },
         QStringLiteral("ZIP err: The text is not valid UTF-8"), true},
        {"entry name that is not UTF-8", QStringLiteral("S1"),
         [](FilingsFixture& f) {
             // The new name has the same 11 bytes in length as the old one, as a rename inside a
             // finished archive needs. In the message the byte 0x96 is escaped, while 0x7B is
             // plain ASCII and shows as "{".
             const QByteArray zip = testsupport::MakeZip({{QStringLiteral("XBRL/ab.htm"), "<p>x</p>"}});
             f.filings.SetDocument(QStringLiteral("S1"),
                                   FakeFilingsServer::Archive(
                                       testsupport::RenameZipEntry(zip, "XBRL/ab.htm", "XBRL/\x96\x7B.htm")));
         },
         QStringLiteral("ZIP err: ZIP entry name \"XBRL/\\x96{.htm\" is not valid UTF-8"), true},
        {"cancelled as the program closes", QStringLiteral("S1"),
         [](FilingsFixture& f) {
             HttpReply silent;
             silent.neverAnswer = true;
             f.filings.SetDocument(QStringLiteral("S1"), silent);
             // The hook says yes from the first time it is asked, so the request to the silent
             // server ends by cancelling and not by a time-out.
             ReportWindowProbe::cancelled(*f.window) = [] { return true; };
         },
         QStringLiteral("ZIP err: cancelled, the program is closing"), false},
        {"archive file that cannot be written", QStringLiteral("S1"),
         [](FilingsFixture& f) {
             f.filings.SetDocument(QStringLiteral("S1"), FakeFilingsServer::Archive(testsupport::MakeZip(
                                                             {{QStringLiteral("a.htm"), "<p>a</p>"}})));
             // A folder at the archive's own path keeps the file from being opened for writing. It
             // is still there afterwards, hence the true in this case.
             QDir().mkpath(f.output(QStringLiteral("S1.zip")));
         },
         QStringLiteral("ZIP err: Cannot create file \""), true},
        {"document id with a slash", QStringLiteral("../S1"), [](FilingsFixture&) {},
         QStringLiteral("ZIP err: the document id is not a plain name"), false},
        {"document id with a colon", QStringLiteral("C:S1"), [](FilingsFixture&) {},
         QStringLiteral("ZIP err: the document id is not a plain name"), false},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two limits are the ones the cases run into: 200000 bytes for the whole
        // download and 100000 for one inflated entry.
        FilingsFixture f(plat::zip::Limits{200000, 100000, 1 << 20});
        c.arrange(f);
        EXPECT_EQ(f.window->DownloadAndMergeDocument(c.docId), QString());
        // Only the start is compared because some messages go on with a path. At least one memo
        // line must exist, so a case that logs nothing does not fit this table.
        EXPECT_TRUE(f.memoLines().constFirst().startsWith(c.logStart))
            << f.memoLines().constFirst().toStdString();
        EXPECT_EQ(QFileInfo::exists(f.output(QStringLiteral("S1.zip"))), c.archiveWritten);
        EXPECT_FALSE(QFileInfo::exists(f.output(QStringLiteral("S1.txt"))));
        // Nothing of a failed extraction stays: the archive alone is kept.
        EXPECT_EQ(
            QDir(f.dir.file(QStringLiteral("output"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            c.archiveWritten ? QStringList{QStringLiteral("S1.zip")} : QStringList{});
        // The id becomes part of file names such as S1.zip, so one with a slash or colon is
        // refused before a request goes out.
        if (c.docId.contains(u'/') || c.docId.contains(u':')) {
            EXPECT_TRUE(f.filings.Requests().empty());
        }
        f.ExpectNoKeyLogged();
    }
}

TEST(FilingsClientTest, TheRequestsShowTheBusyCursorWhileTheyRunAndTakeItBackAfterAFailure) {
    FilingsFixture f;
    f.filings.SetList(kDate, FakeFilingsServer::List({{QStringLiteral("アルファ"), QStringLiteral("S1")}}));
    f.filings.SetDocument(QStringLiteral("S1"), Status(404));
    int asked = 0, busy = 0;
    // The cancel hook doubles as a probe: it is called while a request runs, which is the moment
    // to look at the cursor. It returns false so that the requests go on to their normal end.
    ReportWindowProbe::cancelled(*f.window) = [&] {
        ++asked;
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            ++busy;
        return false;
    };
    EXPECT_TRUE(f.window->FindFilerDocument(QStringLiteral("アルファ"), kDate).startsWith("S1|"));
    // The override must be gone after the successful query as well as after the 404 below; one
    // left behind would keep the whole application looking busy.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(f.window->DownloadAndMergeDocument(QStringLiteral("S1")), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Without this check, a hook that was never called would pass the next line as 0 == 0.
    EXPECT_GT(asked, 0);
    EXPECT_EQ(busy, asked);
}

TEST(FilingsClientTest, ExtractionSkipsEntriesThatWouldLeaveTheFolderLinksAndSecondNames) {
    FilingsFixture f;
    // The archive is built with harmless names, and the bad ones are written in afterwards. The
    // fourth field of link.htm makes it a symbolic link to a file beside the output folder.
    const QByteArray zip = testsupport::MakeZip(
        {{QStringLiteral("aa/x.htm"), "<p>evil</p>", QStringLiteral("Copy")},
         {QStringLiteral("bbbb.htm"), "<p>absolute</p>", QStringLiteral("Copy")},
         {QStringLiteral("cc/c.htm"), "<p>drive</p>", QStringLiteral("Copy")},
         {QStringLiteral("link.htm"), {}, QStringLiteral("Copy"), f.dir.file(QStringLiteral("secret.htm"))},
         {QStringLiteral("PublicDoc/ok.htm"), "<p>ok</p>", QStringLiteral("Deflate")},
         {QStringLiteral("PublicDoc/xx.htm"), "<p>second</p>", QStringLiteral("Deflate")},
         {QStringLiteral("PublicDoc/yyy.htm"), "<p>third</p>", QStringLiteral("Copy")}});
    // The link's target really exists, so if the link were followed, "secret" would turn up in the
    // merged text.
    f.dir.write(QStringLiteral("secret.htm"), "<p>secret</p>");
    QByteArray renamed = testsupport::RenameZipEntry(zip, "aa/x.htm", "../x.htm");
    renamed = testsupport::RenameZipEntry(renamed, "bbbb.htm", "/etc.htm");
    renamed = testsupport::RenameZipEntry(renamed, "cc/c.htm", "C:/c.htm");
    // Two later entries now claim the path of ok.htm, one with the identical name and one with a
    // doubled slash that leads to the same file. Each replacement is as long as the name it
    // replaces.
    renamed = testsupport::RenameZipEntry(renamed, "PublicDoc/xx.htm", "PublicDoc/ok.htm");
    renamed = testsupport::RenameZipEntry(renamed, "PublicDoc/yyy.htm", "PublicDoc//ok.htm");
    // The blank in the id shows two treatments: it is sent as %20 in the request, but stays a
    // blank in the names of the files and folders.
    f.filings.SetDocument(QStringLiteral("S 1"), FakeFilingsServer::Archive(renamed));
    const QString merged = f.window->DownloadAndMergeDocument(QStringLiteral("S 1"));
    ASSERT_EQ(merged, f.output(QStringLiteral("S 1.txt")));
    EXPECT_EQ(f.filings.Targets().value(0),
              "/api/v2/documents/S%201?type=1&Subscription-Key=k3y%2B%2FSecret%3D42");
    // The first entry of a name is kept.
    EXPECT_EQ(QString::fromUtf8(f.outputBytes(QStringLiteral("S 1.txt"))),
              QStringLiteral("\r\n===== PublicDoc/ok.htm.txt =====\r\nok\r\n"));
    // The run folder's name has a part that the test cannot know, so it is found by pattern.
    // Exactly one must match, as runs[0] is used from here on.
    const QStringList runs =
        QDir(f.dir.file(QStringLiteral("output"))).entryList({QStringLiteral("S 1_*")}, QDir::Dirs);
    ASSERT_EQ(runs.size(), 1);
    // Entries are unpacked in the run's work folder, so "../x.htm" would land here if it were
    // followed. The next check covers one level higher.
    EXPECT_FALSE(QFileInfo::exists(f.output(runs[0] + QStringLiteral("/x.htm"))));
    EXPECT_FALSE(QFileInfo::exists(f.output(QStringLiteral("x.htm"))));
    EXPECT_FALSE(QFileInfo::exists(f.output(runs[0] + QStringLiteral("/work/link.htm"))));
    // This is where "/etc.htm" would end up if its leading slash were merely dropped instead of
    // the entry being skipped.
    EXPECT_FALSE(QFileInfo::exists(f.output(runs[0] + QStringLiteral("/work/etc.htm"))));
    // Each skipped entry is named with why, in the memo and the report log (in 7z's order of
    // the entries).
    QStringList skipped = {
        QStringLiteral("ZIP skipped \"../x.htm\": the name leads outside the folder"),
        QStringLiteral("ZIP skipped \"/etc.htm\": the name is absolute"),
        QStringLiteral("ZIP skipped \"C:/c.htm\": the name is absolute"),
        QStringLiteral("ZIP skipped \"link.htm\": it is a symbolic link"),
        QStringLiteral("ZIP skipped \"PublicDoc/ok.htm\": an entry of that name came before it and is kept"),
        QStringLiteral("ZIP skipped \"PublicDoc//ok.htm\": an entry of that name came before it and is kept"),
    };
    const QStringList tail{QStringLiteral("Extracted text to: ") +
                               f.output(runs[0] + QStringLiteral("/text")),
                           QStringLiteral("Merged to: ") + merged};
    QStringList lines = f.memoLines();
    ASSERT_EQ(lines.size(), skipped.size() + tail.size());
    // The two closing lines are checked in place, after the skipped ones. Only the skipped lines
    // are then sorted on both sides, because their order follows the archive tool.
    EXPECT_EQ(lines.mid(skipped.size()), tail);
    lines = lines.mid(0, skipped.size());
    lines.sort();
    skipped.sort();
    EXPECT_EQ(lines, skipped);
    for (const QString& line : skipped)
        EXPECT_TRUE(f.reportLogText().contains(line + QStringLiteral("\r\n"))) << line.toStdString();
}

TEST(FilingsClientTest, ManySkippedEntriesAreNamedUpToAHundred) {
    FilingsFixture f;
    // a.htm is the one good entry, so the run has a text to merge and ends with a result despite
    // the 103 skipped entries.
    std::vector<testsupport::ZipItem> items{{QStringLiteral("a.htm"), "<p>a</p>", QStringLiteral("Copy")}};
    for (int i = 0; i < 103; ++i)
        items.push_back(
            {QStringLiteral("aa/x%1.htm").arg(i, 3, 10, QLatin1Char('0')), "x", QStringLiteral("Copy")});
    QByteArray zip = testsupport::MakeZip(items);
    // Three-digit padding keeps the names equally long and distinct, so each entry is skipped for
    // leading outside the folder and not as a second entry of one name.
    for (int i = 0; i < 103; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(3, '0');
        zip = testsupport::RenameZipEntry(zip, "aa/x" + n + ".htm", "../x" + n + ".htm");
    }
    f.filings.SetDocument(QStringLiteral("S1"), FakeFilingsServer::Archive(zip));
    ASSERT_FALSE(f.window->DownloadAndMergeDocument(QStringLiteral("S1")).isEmpty());
    const QStringList lines = f.memoLines();
    // 100 named entries, one line for the remaining 3 and the two closing lines make 103. That
    // this equals the number of bad entries is a coincidence.
    ASSERT_EQ(lines.size(), 103);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("ZIP skipped \"../x"))) << lines[i].toStdString();
    EXPECT_EQ(lines[100], QStringLiteral("ZIP skipped 3 more entries"));
    EXPECT_TRUE(lines[101].startsWith(QStringLiteral("Extracted text to: ")));
}

} // namespace
