// The filings requests end on an end request, refuse a list reply over its cap, hold little of a
// download in memory whatever its size and never send the subscription key over plain http to a
// host that is not a loopback host.
#include "filings/ReportRun.h"
#include "tests/support/core/ReportWindowProbe.h"
#include "tests/unit/filings/FilingsFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace {

using filingstest::FilingsFixture;
using testsupport::FakeFilingsServer;
using testsupport::HttpReply;

const QString kDate = QStringLiteral("2024-06-28");

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in bytes; -1 when missing.
qint64 StatusBytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// How far the resident size rose above its start while the document of that many MiB downloaded.
qint64 PeakGrowthOfDownload(int mebibytes) {
    FilingsFixture f(plat::zip::Limits{qint64(1) << 30, qint64(256) << 20, qint64(1) << 30});
    HttpReply reply = FakeFilingsServer::Archive(QByteArray(1 << 20, 'z'));
    reply.bodyRepeats = mebibytes; // the server never holds the body whole either
    f.filings.SetDocument(QStringLiteral("S1"), reply);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    EXPECT_TRUE(clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1); // peak := now
    clearRefs.close();
    const qint64 start = StatusBytes("VmRSS:");
    EXPECT_EQ(f.window->DownloadAndMergeDocument(QStringLiteral("S1")), QString()); // not an archive
    const qint64 peak = StatusBytes("VmHWM:");
    EXPECT_EQ(QFileInfo(f.output(QStringLiteral("S1.zip"))).size(), qint64(mebibytes) << 20);
    EXPECT_EQ(f.memoLines().value(0),
              QStringLiteral("ZIP err: Not a ZIP archive: no end of central directory found"));
    EXPECT_GT(start, 0);
    return peak - start;
}

HttpReply TricklingList() {
    HttpReply reply = FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), QStringLiteral("S1")}});
    reply.trickleMs = 1000; // one byte a second
    return reply;
}

TEST(FilingsBudgetTest, AnEndRequestEndsATricklingListAtOnce) {
    FilingsFixture f(plat::zip::Limits{}, 60000);
    f.filings.SetList(kDate, TricklingList());
    // The end is asked once the list has begun to trickle.
    ReportWindowProbe::cancelled(*f.window) = [&f] { return f.filings.BodyBytesSent() >= 2; };
    EXPECT_EQ(f.window->FindFilerDocument(QStringLiteral("テスト"), kDate), QString());
    EXPECT_EQ(f.window->memoLog->toPlainText(),
              QStringLiteral("EDINET err: cancelled, the program is closing"));
    EXPECT_TRUE(f.outputFiles(QStringLiteral("*")).isEmpty());
    ASSERT_TRUE(f.filings.WaitForReplyEnds(1));
    EXPECT_FALSE(f.filings.RepliesSentWhole()[0]);
    // The call ended soon after: the list alone would take minutes, most of it was never sent.
    EXPECT_LT(f.filings.BodyBytesSent(), TricklingList().body.size() / 2);
}

TEST(FilingsBudgetTest, AnEndRequestEndsTheReportRunAfterItsRequest) {
    FilingsFixture f(plat::zip::Limits{}, 60000);
    f.filings.SetList(QueryDateToday(), TricklingList());
    ReportWindowProbe::cancelled(*f.window) = [&f] { return f.filings.BodyBytesSent() >= 2; };
    f.window->Edit1->setText(QStringLiteral("テスト"));
    f.window->btnRunClick();
    EXPECT_EQ(f.memoLines().last(), QStringLiteral("EDINET err: cancelled, the program is closing"));
    EXPECT_EQ(f.filings.Requests().size(), 1u); // no later date is asked for
    ASSERT_TRUE(f.filings.WaitForReplyEnds(1));
    EXPECT_LT(f.filings.BodyBytesSent(), TricklingList().body.size() / 2);
    EXPECT_TRUE(f.chat.Requests().empty());
}

TEST(FilingsBudgetTest, AListReplyOverTheCapIsRefusedBeforeItIsHeld) {
    FilingsFixture f;
    f.window->FFilings.maxListBytes = 64 * 1024;
    HttpReply huge = FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), QStringLiteral("S1")}});
    huge.body.append(QByteArray(32 << 20, ' ')); // blanks after the object: still one JSON text
    f.filings.SetList(kDate, huge);
    EXPECT_EQ(f.window->FindFilerDocument(QStringLiteral("テスト"), kDate), QString());
    EXPECT_EQ(f.window->memoLog->toPlainText(),
              QStringLiteral("EDINET err: response body larger than 65536 bytes"));
    EXPECT_TRUE(f.outputFiles(QStringLiteral("*")).isEmpty());
    ASSERT_TRUE(f.filings.WaitForReplyEnds(1));
    EXPECT_FALSE(f.filings.RepliesSentWhole()[0]); // the client left before the end

    // Within the cap the same list is read.
    f.window->memoLog->clear();
    f.window->FFilings.maxListBytes = 64 << 20;
    EXPECT_EQ(f.window->FindFilerDocument(QStringLiteral("テスト"), kDate).section(u'|', 0, 0),
              QStringLiteral("S1"));
}

TEST(FilingsBudgetTest, ADownloadHoldsLittleMemoryWhateverItsSize) {
    const qint64 small = PeakGrowthOfDownload(8);
    const qint64 large = PeakGrowthOfDownload(96);
    // Held in memory, the large one would add at least its 96 MiB.
    EXPECT_LT(large, small + (16 << 20)) << small << " and " << large << " bytes";
}

TEST(FilingsBudgetTest, TheKeyIsNotSentOverPlainHttpToAnotherHost) {
    // A connection tried would wait out a time-out of a minute.
    FilingsFixture f(plat::zip::Limits{}, 60000);
    f.window->FFilings.listRoot = QStringLiteral("http://192.0.2.1:9/api/v2");
    f.window->FFilings.downloadRoot = QStringLiteral("http://192.0.2.1:9/api/v2");
    const QString refused = QStringLiteral("refused to send a key over plain http to 192.0.2.1: use https "
                                           "(plain http only to a loopback address)");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(f.window->FindFilerDocument(QStringLiteral("テスト"), kDate), QString());
    EXPECT_EQ(f.window->DownloadAndMergeDocument(QStringLiteral("S1")), QString());
    EXPECT_LT(clock.elapsed(), 30000); // no connection was tried
    EXPECT_EQ(f.memoLines(),
              (QStringList{QStringLiteral("EDINET err: ") + refused, QStringLiteral("ZIP err: ") + refused}));
    f.ExpectNoKeyLogged();

    // Without a key nothing secret goes out: plain http is the user's choice then.
    f.window->g_EdinetKey.clear();
    f.window->memoLog->clear();
    f.window->FFilings.listRoot = f.filings.root();
    EXPECT_EQ(f.window->FindFilerDocument(QStringLiteral("テスト"), kDate), QString());
    EXPECT_EQ(f.filings.Requests().size(), 1u);
    EXPECT_EQ(f.window->memoLog->toPlainText(), QStringLiteral("EDINET HTTP=401")); // it wants its key
}

} // namespace
