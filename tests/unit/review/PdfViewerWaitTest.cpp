// The wait for a PDF viewer on a scripted DevTools peer: it searches again only when the
// browser reports a target, and keeps target discovery on only while it waits.
#include "core/JsonText.h"
#include "platform/json/Json.h"
#include "review/PdfCommands.h"
#include "review/PdfViewer.h"
#include "tests/support/browser/FakeDevToolsFixture.h"

#include <QTimer>
#include <atomic>

namespace {

const char* const kViewerList =
    R"({"targetInfos":[{"targetId":"P","type":"page","url":"file:///a.pdf"},)"
    R"({"targetId":"V","type":"iframe","url":"chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html",)"
    R"("parentId":"P"}]})";

// Answers every request; the target list is empty until a target event has been sent, and
// the event follows the first answer to Target.getTargets when announce is set.
class PdfViewerWait : public testsupport::FakeDevToolsTest {
  protected:
    void SetUp() override {
        FakeDevToolsTest::SetUp();
        pdf = std::make_unique<PdfCommands>(owners->cdp, owners->page);
        owners->WatchTargets(&pdf->viewer);
        owners->cdp.StartReaderThread();
    }
    void TearDown() override {
        owners->cdp.StopReaderThread();
        FakeDevToolsTest::TearDown();
        owners->WatchTargets(nullptr);
    }

    void Answer(testsupport::WsPeer& peer, const QByteArray& text) override {
        const auto request = plat::json::ParseUtf8(text);
        if (!request)
            return;
        const QString id = JsonMemberText(&*request, QStringLiteral("id"));
        const QString method = JsonMemberText(&*request, QStringLiteral("method"));
        if (method == QLatin1String("Target.getTargets")) {
            const QByteArray list = announced ? kViewerList : R"({"targetInfos":[]})";
            peer.SendText("{\"id\":" + id.toUtf8() + ",\"result\":" + list + "}");
            if (announce && !announced) {
                announced = true;
                peer.SendText(
                    R"({"method":"Target.targetCreated","params":{"targetInfo":{"targetId":"V","type":"iframe","url":""}}})");
            }
        } else {
            peer.SendText("{\"id\":" + id.toUtf8() + ",\"result\":{}}");
        }
    }

    // The PDF commands on the owners, their viewer told of the target events as the composition
    // has it.
    std::unique_ptr<PdfCommands> pdf;
    std::atomic<bool> announce{false};
    bool announced = false; // the peer's thread alone
};

} // namespace

TEST_F(PdfViewerWait, ATargetEventStartsTheNextSearch) {
    announce = true;
    // The event is handled while the wait sleeps; a wait that slept on regardless would run
    // out of its time first.
    EXPECT_EQ(pdf->viewer.WaitForPdfViewerTarget(QStringLiteral("P"), 5000), QStringLiteral("V"));
    EXPECT_EQ(sent.count("\"Target.getTargets\""), 2);
    // Discovery was on for the wait only.
    ASSERT_TRUE(sent.waitFor(4));
    const auto texts = sent.texts();
    EXPECT_TRUE(texts.front().contains("\"Target.setDiscoverTargets\",\"params\":{\"discover\":true}"));
    EXPECT_TRUE(texts.back().contains("\"Target.setDiscoverTargets\",\"params\":{\"discover\":false}"));
    EXPECT_TRUE(f.logText().contains("WaitForPdfViewerTarget hit = V"));
}

TEST_F(PdfViewerWait, WithoutTargetEventsItSearchesOnceAndTimesOut) {
    EXPECT_EQ(pdf->viewer.WaitForPdfViewerTarget(QStringLiteral("P"), 1500), QString());
    EXPECT_EQ(sent.count("\"Target.getTargets\""), 1);
    EXPECT_TRUE(f.logText().contains("WaitForPdfViewerTarget timeout"));
    ASSERT_TRUE(sent.waitFor(3));
    EXPECT_TRUE(sent.texts().back().contains("\"discover\":false"));
}

TEST_F(PdfViewerWait, NoTimeMeansNoSearch) {
    EXPECT_EQ(pdf->viewer.WaitForPdfViewerTarget(QStringLiteral("P"), 0), QString());
    EXPECT_TRUE(f.logText().contains("WaitForPdfViewerTarget timeout"));
    // A later request is the first text the peer sees.
    owners->cdp.SendCDP(QStringLiteral("{\"id\":1,\"method\":\"Browser.getVersion\"}"));
    ASSERT_TRUE(sent.waitFor(1));
    EXPECT_EQ(sent.texts().front(), QByteArray("{\"id\":1,\"method\":\"Browser.getVersion\"}"));
}

TEST_F(PdfViewerWait, ANestedWaitLeavesDiscoveryOnForTheOuterOne) {
    QString inner = QStringLiteral("not run");
    QTimer::singleShot(0, f.window.get(),
                       [&] { inner = pdf->viewer.WaitForPdfViewerTarget(QStringLiteral("P"), 300); });
    EXPECT_EQ(pdf->viewer.WaitForPdfViewerTarget(QStringLiteral("P"), 1500), QString());
    EXPECT_EQ(inner, QString());
    ASSERT_TRUE(sent.waitFor(4));
    EXPECT_EQ(sent.count("\"Target.getTargets\""), 2);
    EXPECT_EQ(sent.count("\"discover\":true"), 1);
    EXPECT_EQ(sent.count("\"discover\":false"), 1);
    EXPECT_TRUE(sent.texts().back().contains("\"discover\":false"));
}
