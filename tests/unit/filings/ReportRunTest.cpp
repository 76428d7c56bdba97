// The whole report run against the fake filings and chat-completion services.
#include "filings/ReportRun.h"
#include "tests/support/PaintProbe.h"
#include "tests/support/Utf16Le.h"
#include "tests/support/ZipMaker.h"
#include "tests/unit/filings/FilingsFixture.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

using filingstest::FilingsFixture;
using testsupport::FakeFilingsServer;
using testsupport::Utf16LeWithBom;
using testsupport::ZipItem;

// Drives the filings window as a user would and checks what each run leaves behind: the requests
// both services received, the files in output/, the memo lines and the report log. A run looks for
// the filer in the lists of up to four dates, downloads the first matching document, merges the
// text of its HTML files, sends that text with the prompt and saves the answer. Replies are
// arranged before the run starts, since the click handler returns when the run is over. Each test,
// and each row of the failure table, has a fixture of its own, so counts of requests and files
// start at zero.
const QByteArray kBom("\xEF\xBB\xBF");

// Gives the archive and, through bigText, the text its largest entry has to turn into; bigText
// must not be null. Input and expectation grow in the same loop, so the two cannot drift apart.
QByteArray FilingArchive(QString* bigText) {
    QByteArray big;
    QStringList lines;
    for (int i = 0; i < 3000; ++i) {
        // The running number makes each paragraph unique, so a lost, repeated or swapped stretch
        // of the decompressed data changes the text.
        const QString line = QStringLiteral("売上高は前年比で増加しました。第%1期").arg(i);
        big += "<p>" + line.toUtf8() + "</p>\r\n";
        lines << line;
    }
    *bigText = lines.join(u'\n');
    // The entries differ in what could go wrong: three compression methods, folder entries without
    // data, an upper-case extension, a UTF-16 text with a byte order mark and a page outside
    // PublicDoc. The last two are neither .htm nor .html and must not reach the merged text.
    return testsupport::MakeZip({
        {QStringLiteral("XBRL/"), {}, QStringLiteral("Copy")},
        {QStringLiteral("XBRL/PublicDoc/"), {}, QStringLiteral("Copy")},
        {QStringLiteral("XBRL/PublicDoc/0101010_honbun.htm"), big, QStringLiteral("Deflate64")},
        {QStringLiteral("XBRL/PublicDoc/0000000_header.HTML"),
         "<html><head><style>h1{}</style></head><body><h1>有価証券報告書</h1><table><tr><td>会社名</td>"
         "<td>テスト&amp;株式会社</td></tr></table></body></html>",
         QStringLiteral("Deflate")},
        {QStringLiteral("XBRL/AuditDoc/audit.htm"), Utf16LeWithBom(QStringLiteral("<p>監査報告書</p>")),
         QStringLiteral("Copy")},
        {QStringLiteral("XBRL/PublicDoc/manifest.xml"), "<manifest/>", QStringLiteral("Copy")},
        {QStringLiteral("readme.txt"), "not merged", QStringLiteral("Copy")},
    });
}

// The merged file's sections by relative name.
std::map<QString, QString> Sections(const QString& merged) {
    // A map compares the sections without regard to their order in the file. A name that came
    // twice would keep its later text.
    std::map<QString, QString> sections;
    // The line break before the equals signs belongs to the header, so a section keeps just its
    // own closing one: a file with the text B gives "B\r\n". The lazy group ends the name at the
    // first closing run of equals signs.
    static const QRegularExpression header(QStringLiteral("\r\n===== (.*?) =====\r\n"));
    auto it = header.globalMatch(merged);
    QRegularExpressionMatch previous;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A section's end is known only once the next header is found, so each header stores the
        // section of the one before it. At the first header there is none, and text ahead of it is
        // dropped.
        if (previous.hasMatch())
            sections[previous.captured(1)] =
                merged.mid(previous.capturedEnd(), m.capturedStart() - previous.capturedEnd());
        previous = m;
    }
    // The last section has no header after it and runs to the end of the text. Without any header
    // the map stays empty.
    if (previous.hasMatch())
        sections[previous.captured(1)] = merged.mid(previous.capturedEnd());
    return sections;
}

// One successful run checked from end to end. The three newest dates list another company, so the
// search has to go back a day at a time until the fourth list holds the filer.
TEST(ReportRunTest, FindsTheFilingThreeDaysBackMergesItsTextAndSavesTheSummary) {
    FilingsFixture f;
    // The search text stands in the middle of this name, so the filing is found only if the name
    // is tested for containing it, not for being equal to it or starting with it. The space and
    // the slash matter later, in the file names.
    const QString filer = QStringLiteral("ABCテスト 株式/会社ホールディングス");
    const QString search = QStringLiteral("テスト 株式/会社");
    const QString dates[] = {QueryDateToday(), QueryDateMinus1(), QueryDateMinus2(), QueryDateMinus3()};
    for (int i = 0; i < 3; ++i)
        f.filings.SetList(dates[i],
                          FakeFilingsServer::List({{QStringLiteral("別会社"), QStringLiteral("S1000000")}}));
    // The filer comes second and has two documents. The first of them, S100ABCD, is to be taken;
    // S100LATER has no archive arranged, and the download's target below would show it if it were
    // chosen.
    const auto hitList = FakeFilingsServer::List({{QStringLiteral("別会社"), QStringLiteral("S1000001")},
                                                  {filer, QStringLiteral("S100ABCD")},
                                                  {filer, QStringLiteral("S100LATER")}});
    f.filings.SetList(dates[3], hitList);
    QString bigText;
    const QByteArray archive = FilingArchive(&bigText);
    f.filings.SetDocument(QStringLiteral("S100ABCD"), FakeFilingsServer::Archive(archive));
    f.chat.Answer(testsupport::ChatReply::Content(QStringLiteral("要約: 増収です。")));

    // The blanks and the tab around the search text must be gone before the search, as the name in
    // the list does not have them.
    f.window->Edit1->setText(QStringLiteral("  ") + search + QStringLiteral("\t"));
    f.window->btnRunClick();

    // Four list queries, newest first, then the download.
    const QList<QByteArray> targets = f.filings.Targets();
    // Ends the test when the count is wrong, as the indexes up to 4 below would then run past the
    // list.
    ASSERT_EQ(targets.size(), 5);
    // The key has to arrive percent-encoded: a bare plus sign in a query is commonly read as a
    // space, which would change the key.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(targets[i], "/api/v2/documents.json?date=" + dates[i].toUtf8() +
                                  "&type=2&Subscription-Key=k3y%2B%2FSecret%3D42");
    EXPECT_EQ(targets[4], "/api/v2/documents/S100ABCD?type=1&Subscription-Key=k3y%2B%2FSecret%3D42");
    const auto requests = f.filings.Requests();
    // The list queries name a user agent and the download does not. Index 0 is the first list
    // query and index 4 the download.
    EXPECT_TRUE(requests[0].head.contains("\r\nUser-Agent: EDINET-DEMO/1.0"));
    EXPECT_FALSE(requests[4].head.toLower().contains("user-agent"));

    // The list replies, each saved with the date and the search text made file-safe.
    const QStringList lists = f.outputFiles(QStringLiteral("edinet_*.json"));
    ASSERT_EQ(lists.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // The six and three digits are the time of saving, which the test cannot know. The inner
        // space and the slash of the search text both become underscores, while the blanks around
        // it leave no trace.
        const QRegularExpression name(
            QStringLiteral("^edinet_%1_\\d{6}_\\d{3}_テスト_株式_会社\\.json$").arg(dates[i]));
        // Looked up by pattern because the folder listing is sorted by name, while the dates run
        // from the newest back.
        const auto match = std::find_if(lists.begin(), lists.end(),
                                        [&](const QString& n) { return name.match(n).hasMatch(); });
        ASSERT_NE(match, lists.end()) << dates[i].toStdString();
        // The reply is saved byte for byte behind a byte order mark, for the dates without a hit
        // as well.
        EXPECT_EQ(
            f.outputBytes(*match),
            kBom + (i == 3 ? hitList.body
                           : FakeFilingsServer::List({{QStringLiteral("別会社"), QStringLiteral("S1000000")}})
                                 .body));
    }

    // The archive as received, and a merged text of its HTML files alone.
    EXPECT_EQ(f.outputBytes(QStringLiteral("S100ABCD.zip")), archive);
    // Unlike the list replies and the summary, the merged text is written without a byte order
    // mark.
    const QByteArray mergedBytes = f.outputBytes(QStringLiteral("S100ABCD.txt"));
    EXPECT_FALSE(mergedBytes.startsWith(kBom));
    const QString merged = QString::fromUtf8(mergedBytes);
    // Each name is the path inside the archive with .txt added, and each text ends with the line
    // break the merge puts after it. The style element of the header page and the UTF-16 encoding
    // of the audit page are gone.
    const std::map<QString, QString> expected = {
        {QStringLiteral("XBRL/PublicDoc/0101010_honbun.htm.txt"), bigText + QStringLiteral("\r\n")},
        {QStringLiteral("XBRL/PublicDoc/0000000_header.HTML.txt"),
         QStringLiteral("有価証券報告書\n会社名\nテスト&株式会社\r\n")},
        {QStringLiteral("XBRL/AuditDoc/audit.htm.txt"), QStringLiteral("監査報告書\r\n")},
    };
    // Equal maps also mean no further section, so the manifest and the readme were left out.
    EXPECT_EQ(Sections(merged), expected);
    // Checked apart because Sections drops whatever stands before the first header.
    EXPECT_TRUE(merged.startsWith(QStringLiteral("\r\n===== ")));

    // The summary request: its exact body and headers.
    ASSERT_EQ(f.chat.Requests().size(), 1u);
    const testsupport::HttpRequestRecord chatRequest = f.chat.Requests()[0];
    EXPECT_TRUE(chatRequest.head.startsWith("POST /v1/chat/completions HTTP/1.1\r\n"));
    // The expected body is built from the merged file as read back from disk, so a text cut short
    // or changed on its way to the request would differ. The prompt's quotes and backslash need
    // escaping in JSON.
    EXPECT_EQ(chatRequest.body, ReportRequestBody(filingstest::kPrompt, merged).toUtf8());
    for (const char* header : {"\r\nContent-Type: application/json\r\n", "\r\nAccept: application/json\r\n",
                               "\r\nAuthorization: Bearer sk-chat-secret-777\r\n"})
        EXPECT_TRUE((chatRequest.head + "\r\n").contains(header)) << header;

    // The reply and the summary, named by the date of the hit.
    const QStringList responses = f.outputFiles(QStringLiteral("res_*_response.json"));
    const QStringList summaries = f.outputFiles(QStringLiteral("res_*_summary.txt"));
    ASSERT_EQ(responses.size(), 1);
    ASSERT_EQ(summaries.size(), 1);
    // The date is that of the list with the hit, three days back, and not the day of the run.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^res_%1_\\d{6}_\\d{3}_response\\.json$").arg(dates[3]))
                    .match(responses[0])
                    .hasMatch());
    EXPECT_EQ(f.outputBytes(responses[0]),
              kBom + testsupport::ChatReply::Content(QStringLiteral("要約: 増収です。")).body);
    EXPECT_EQ(f.outputBytes(summaries[0]), kBom + QStringLiteral("要約: 増収です。").toUtf8());
    EXPECT_EQ(f.window->g_QueryDate, dates[3]);

    // The log, in order.
    const QStringList runFolders =
        QDir(f.dir.file(QStringLiteral("output"))).entryList({QStringLiteral("S100ABCD_*")}, QDir::Dirs);
    // The folder's name ends in the time of the run, so it is read from disk to build the expected
    // log line.
    ASSERT_EQ(runFolders.size(), 1);
    const QStringList expectedLines = {
        QStringLiteral("処理開始..."),
        QStringLiteral("当日ヒットなし → 前日検索"),
        QStringLiteral("前日ヒットなし → 前々日検索"),
        QStringLiteral("前々日ヒットなし → ３日前検索"),
        QStringLiteral("docID=S100ABCD"),
        QStringLiteral("Extracted text to: ") + f.output(runFolders[0] + QStringLiteral("/text")),
        QStringLiteral("Merged to: ") + f.output(QStringLiteral("S100ABCD.txt")),
        QStringLiteral("ZIP保存: ") + f.output(QStringLiteral("S100ABCD.txt")),
        QStringLiteral("ChatGPT_Prompt"),
        QStringLiteral("実行完了"),
        QStringLiteral("実行完了"),
        QStringLiteral("保存しました:"),
        f.output(summaries[0]),
    };
    // The memo is split at line feeds, so the saved message, a single log entry, takes up the last
    // two lines here.
    EXPECT_EQ(f.memoLines(), expectedLines);
    EXPECT_EQ(f.window->sb->currentMessage(), QStringLiteral("保存しました:\n") + f.output(summaries[0]));
    // The report log has the first line too, which the memo lost when it was cleared.
    const QString log = f.reportLogText();
    // The caret matches at the very start of the log alone, so this has to be its first entry.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} 実行：フォームモード\r\n"))
            .match(log)
            .hasMatch());
    // Both counts are 13 for different reasons: the log has one entry more than the memo, its
    // first, but the saved message, two lines in the memo, ends in one CR LF in the log.
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), expectedLines.size()); // the saved line holds a LF
    f.ExpectNoKeyLogged();
}

// Merges a second document after a first, and then the second again, in one program folder. The
// result must hold neither the other document's text nor its own twice.
TEST(ReportRunTest, EachRunMergesItsOwnFilingOnly) {
    FilingsFixture f;
    f.filings.SetDocument(QStringLiteral("DOCA"),
                          FakeFilingsServer::Archive(
                              testsupport::MakeZip({{QStringLiteral("XBRL/PublicDoc/a.htm"), "<p>A</p>"}})));
    f.filings.SetDocument(QStringLiteral("DOCB"),
                          FakeFilingsServer::Archive(
                              testsupport::MakeZip({{QStringLiteral("XBRL/PublicDoc/b.htm"), "<p>B</p>"}})));
    ASSERT_FALSE(f.window->DownloadAndMergeDocument(QStringLiteral("DOCA")).isEmpty());
    ASSERT_FALSE(f.window->DownloadAndMergeDocument(QStringLiteral("DOCB")).isEmpty());
    ASSERT_FALSE(f.window->DownloadAndMergeDocument(QStringLiteral("DOCB")).isEmpty());
    EXPECT_EQ(QString::fromUtf8(f.outputBytes(QStringLiteral("DOCB.txt"))),
              QStringLiteral("\r\n===== XBRL/PublicDoc/b.htm.txt =====\r\nB\r\n"));
    // One folder for DOCA and two for DOCB: running a document again adds a folder beside the
    // earlier one. The archives and merged texts are files, which this filter leaves out.
    EXPECT_EQ(
        QDir(f.dir.file(QStringLiteral("output"))).entryList({QStringLiteral("DOC*_*")}, QDir::Dirs).size(),
        3);
}

// One run and its expected end. The defaults describe a run that stops before the chat service is
// asked and saves nothing.
struct RunCase {
    const char* what;
    // Called after the search text is set and before the run, so it can replace that text as well
    // as arrange replies.
    std::function<void(FilingsFixture&)> arrange;
    QStringList tail; // the last memo lines
    int chatRequests = 0;
    // Whether the reply and the summary are saved; the test expects both files or neither.
    bool saved = false;
};

TEST(ReportRunTest, FailedStepsEndTheRunWithTheirLine) {
    const QString today = QueryDateToday();
    // Arranges everything up to the chat request: today's list has the filing, and its download
    // gives the archive passed in.
    auto hit = [today](FilingsFixture& f, const QByteArray& zip) {
        f.filings.SetList(
            today, FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), QStringLiteral("S1")}}));
        f.filings.SetDocument(QStringLiteral("S1"), FakeFilingsServer::Archive(zip));
    };
    const QByteArray oneHtml = testsupport::MakeZip({{QStringLiteral("a.htm"), "<p>本文</p>"}});
    const RunCase cases[] = {
        {"blanks and tabs only",
         [](FilingsFixture& f) { f.window->Edit1->setText(QStringLiteral(" \t ")); },
         {QStringLiteral("処理開始..."), QStringLiteral("未入力")}},
        {"nothing found on four dates",
         [](FilingsFixture& f) {
             // All four dates need an empty list, as the run gives up only after the oldest of
             // them.
             for (const QString& d :
                  {QueryDateToday(), QueryDateMinus1(), QueryDateMinus2(), QueryDateMinus3()})
                 f.filings.SetList(d, FakeFilingsServer::List({}));
         },
         {QStringLiteral("前々日ヒットなし → ３日前検索"), QStringLiteral("該当開示が見つかりませんでした")}},
        {"download not found",
         [&](FilingsFixture& f) {
             // Lists the document but arranges no archive for it, which the filings service
             // answers with 404.
             f.filings.SetList(
                 today, FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), QStringLiteral("S1")}}));
         },
         {QStringLiteral("docID=S1"), QStringLiteral("ZIP HTTP=404")}},
        {"extraction fails",
         [&](FilingsFixture& f) {
             // The byte 0x83 cannot begin a character in UTF-8, so the page fails to decode and
             // the run ends with the decoder's message.
             hit(f, testsupport::MakeZip({{QStringLiteral("a.htm"), "<p>\x83\x65\x83\x58\x83\x67</p>"}}));
         },
         {QStringLiteral("docID=S1"), QStringLiteral("ZIP err: The text is not valid UTF-8")}},
        {"archive without HTML",
         [&](FilingsFixture& f) {
             // The extension .xhtml is not merged, so the archive unpacks without an error but
             // leaves no text, and the run ends without a request.
             hit(f, testsupport::MakeZip({{QStringLiteral("a.xhtml"), "<p>x</p>"}}));
         },
         {QStringLiteral("ChatGPT_Prompt"), QStringLiteral("[ERROR] テキストが空です")}},
        {"service refuses the key",
         [&](FilingsFixture& f) {
             hit(f, oneHtml);
             // A refused request logs the status and then the reply's body.
             f.chat.Answer(testsupport::ChatReply::Error(401, QStringLiteral("Incorrect API key provided")));
         },
         {QStringLiteral("[Chat Error] HTTP=401 Unauthorized"),
          QString::fromUtf8(
              testsupport::ChatReply::Error(401, QStringLiteral("Incorrect API key provided")).body)},
         1},
        {"service redirects",
         [&](FilingsFixture& f) {
             hit(f, oneHtml);
             // The redirect is reported with its target and not followed: the service still counts
             // one request.
             f.chat.Answer(testsupport::ChatReply::Redirect(302, "https://elsewhere.example/v1"));
         },
         {QStringLiteral("[Chat Error] HTTP=302 Found (Location: https://elsewhere.example/v1)"),
          QStringLiteral("<html><body>moved</body></html>")},
         1},
        {"no choices",
         [&](FilingsFixture& f) {
             hit(f, oneHtml);
             // A valid reply without an answer ends with the same line as one that is not JSON at
             // all, and neither is saved.
             f.chat.Answer(testsupport::ChatReply::EmptyChoices());
         },
         {QStringLiteral("ChatGPT_Prompt"), QStringLiteral("[ERROR] 出力抽出に失敗しました")},
         1},
        {"reply not JSON",
         [&](FilingsFixture& f) {
             hit(f, oneHtml);
             f.chat.Answer(testsupport::ChatReply::NotJson());
         },
         {QStringLiteral("ChatGPT_Prompt"), QStringLiteral("[ERROR] 出力抽出に失敗しました")},
         1},
        {"null content is the summary null",
         [&](FilingsFixture& f) {
             hit(f, oneHtml);
             // A null content does not count as a failure: it becomes the four letters null, which
             // are saved as the summary.
             f.chat.Answer(testsupport::ChatReply::NullContent());
         },
         {QStringLiteral("実行完了"), QStringLiteral("保存しました:")},
         1,
         true},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        FilingsFixture f;
        // Set ahead of the row's own arrangement, so that the first row can replace it with
        // blanks.
        f.window->Edit1->setText(QStringLiteral("テスト"));
        c.arrange(f);
        f.window->btnRunClick();
        QStringList lines = f.memoLines();
        // The path holds the time of saving, so it cannot stand in the table.
        if (c.saved)
            lines.removeLast(); // the summary file's path
        // With fewer lines than expected, the start position below would be negative.
        ASSERT_GE(lines.size(), c.tail.size());
        EXPECT_EQ(lines.mid(lines.size() - c.tail.size()), c.tail);
        EXPECT_EQ(f.chat.Requests().size(), static_cast<std::size_t>(c.chatRequests));
        // Two files are the reply and the summary. A run that fails after its request must not
        // leave the reply behind either.
        EXPECT_EQ(f.outputFiles(QStringLiteral("res_*")).size(), c.saved ? 2 : 0);
        if (c.saved) {
            // value(0) gives an empty name when the file is missing, where an index would be out
            // of range.
            EXPECT_EQ(f.outputBytes(f.outputFiles(QStringLiteral("res_*_summary.txt")).value(0)),
                      kBom + "null");
        }
        f.ExpectNoKeyLogged();
    }
}

TEST(ReportRunTest, AMergedTextOverTheCapIsNotSent) {
    FilingsFixture f;
    f.filings.SetList(QueryDateToday(),
                      FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), QStringLiteral("S1")}}));
    // Each paragraph becomes two characters of three bytes and a line feed, 7 bytes in all, so the
    // merged file is a little over 28000 bytes. In characters it would be less than half of that,
    // so a cap that counted characters would let the text pass.
    f.filings.SetDocument(QStringLiteral("S1"),
                          FakeFilingsServer::Archive(testsupport::MakeZip(
                              {{QStringLiteral("a.htm"), QByteArray("<p>本文</p>\n").repeated(4000)}})));
    f.window->Edit1->setText(QStringLiteral("テスト"));
    // At the cap the text goes; one byte over it, the run ends before the request.
    f.window->btnRunClick();
    ASSERT_EQ(f.chat.Requests().size(), 1u);
    // The size comes from the first run's file. The later runs merge the same archive, so their
    // text is as long.
    const qint64 merged = QFileInfo(f.output(QStringLiteral("S1.txt"))).size();
    ASSERT_GT(merged, 4000 * 7);
    f.window->FFilings.maxSummaryBytes = static_cast<int>(merged);
    f.window->btnRunClick();
    ASSERT_EQ(f.chat.Requests().size(), 2u);
    f.window->FFilings.maxSummaryBytes = static_cast<int>(merged - 1);
    f.window->btnRunClick();
    // Still the two requests of the earlier runs: the third ended before sending one.
    EXPECT_EQ(f.chat.Requests().size(), 2u);
    const QStringList lines = f.memoLines();
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{QStringLiteral("ChatGPT_Prompt"),
                           QStringLiteral("[ERROR] テキストが大きすぎます: %1 バイト (上限 %2 バイト)")
                               .arg(merged)
                               .arg(merged - 1)}));
    // The two runs that were sent each keep a summary of their own.
    EXPECT_EQ(f.outputFiles(QStringLiteral("res_*_summary.txt")).size(), 2);
}

TEST(ReportRunTest, AnUnreachableChatServiceEndsWithTheErrorLine) {
    FilingsFixture f;
    const QString today = QueryDateToday();
    f.filings.SetList(today,
                      FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), QStringLiteral("S1")}}));
    f.filings.SetDocument(QStringLiteral("S1"),
                          FakeFilingsServer::Archive(testsupport::MakeZip({{QStringLiteral("a.htm"), "x"}})));
    // Holds for each request, so a repeated attempt would wait in vain too.
    f.chat.AnswerAlways(testsupport::ChatReply::NeverAnswer());
    // Set on the finished window, before the run that uses it; a short wait keeps the test quick.
    f.window->FChat.responseTimeoutMs = 300;
    f.window->Edit1->setText(QStringLiteral("テスト"));
    f.window->btnRunClick();
    // Just the start is compared, as the rest is the text of the underlying error.
    EXPECT_TRUE(f.memoLines().constLast().startsWith(QStringLiteral("Error:")))
        << f.memoLines().constLast().toStdString();
    EXPECT_TRUE(f.outputFiles(QStringLiteral("res_*")).isEmpty());
}

TEST(ReportRunTest, TheSummaryRequestSendsNoUserAgent) {
    FilingsFixture f;
    f.filings.SetList(QueryDateToday(),
                      FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), QStringLiteral("S1")}}));
    f.filings.SetDocument(QStringLiteral("S1"),
                          FakeFilingsServer::Archive(testsupport::MakeZip({{QStringLiteral("a.htm"), "x"}})));
    f.window->Edit1->setText(QStringLiteral("テスト"));
    f.window->btnRunClick();
    ASSERT_EQ(f.chat.Requests().size(), 1u);
    const QByteArray head = f.chat.Requests()[0].head;
    // Header names do not depend on case, so the head is lowered before the search.
    EXPECT_FALSE(head.toLower().contains("user-agent")) << head.toStdString();
    // The line break in front ties the match to the start of a header line; a second such header
    // would make the count 2.
    EXPECT_EQ(head.count("\r\nAuthorization: "), 1);
}

TEST(ReportRunTest, TheSummaryRequestPaintsTheWindowsUnderTheBusyCursorWhileItWaits) {
    FilingsFixture f;
    f.filings.SetList(QueryDateToday(),
                      FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), QStringLiteral("S1")}}));
    f.filings.SetDocument(QStringLiteral("S1"),
                          FakeFilingsServer::Archive(testsupport::MakeZip({{QStringLiteral("a.htm"), "x"}})));
    testsupport::HttpReply slow = testsupport::ChatReply::Content(QStringLiteral("要約"));
    // The delay gives the run a stretch of waiting in which a paint can happen.
    slow.delayMs = 300;
    f.chat.Answer(slow);
    testsupport::PaintProbe probe;
    // Each log line lets the message loop run; the summary's request follows the prompt's line.
    QObject::connect(f.window->memoLog, &QPlainTextEdit::textChanged, &probe, [&] {
        // True only while the prompt's line is the last one, so later log lines do not ask for
        // another paint.
        if (f.window->memoLog->toPlainText().endsWith(QStringLiteral("ChatGPT_Prompt")))
            probe.Dirty();
    });
    f.window->Edit1->setText(QStringLiteral("テスト"));
    f.window->btnRunClick();
    ASSERT_EQ(f.chat.Requests().size(), 1u);
    // At least one, as the exact number depends on timing.
    EXPECT_GE(probe.busyPaints, 1) << probe.paints << " paints";
    // No override cursor may be left once the run is over, or the application would go on looking
    // busy.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
