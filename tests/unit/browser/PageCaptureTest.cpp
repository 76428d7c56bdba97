// The capture requests and the writing of their replies.
#include "ActionFixture.h"

#include "platform/json/Json.h"

#include <QDir>

using actiontest::ActionTest;

namespace {

bool Write(CaptureQueue& captures, const QString& reply) {
    const auto parsed = plat::json::Parse(reply);
    EXPECT_TRUE(parsed.has_value()) << reply.toStdString();
    return parsed && captures.TryWriteCapture(*parsed);
}

QString DataReply(int id, const char* base64) {
    return QStringLiteral("{\"id\":%1,\"result\":{\"data\":\"%2\"},\"sessionId\":\"S1\"}")
        .arg(id)
        .arg(base64);
}

// The one waiting capture of the kind.
std::pair<int, QString> OnlyPending(const CaptureQueue& captures, CaptureKind kind) {
    const auto pending = captures.PendingCaptures(kind);
    EXPECT_EQ(pending.size(), 1u);
    if (pending.empty())
        return {0, {}};
    return {pending.begin()->first, pending.begin()->second};
}

constexpr const char* kPdfBytes = "JVBERi0xLjQK"; // "%PDF-1.4\n"
constexpr const char* kPngBytes = "iVBORw0KGgo="; // the PNG signature

} // namespace

TEST_F(ActionTest, CaptureRequestsAreSentOnThePageSession) {
    owners->captures.SaveToPDF("");
    const auto [pdfId, pdfPath] = OnlyPending(owners->captures, CaptureKind::Pdf);
    EXPECT_EQ(pdfPath, f.dir.file("out/output.pdf"));
    EXPECT_TRUE(QDir(f.dir.file("out")).exists());

    owners->captures.SaveToPNG("shot");
    const auto [pngId, pngPath] = OnlyPending(owners->captures, CaptureKind::Png);
    EXPECT_EQ(pngPath, f.dir.file("out/shot.png"));
    EXPECT_EQ(pngId, pdfId + 1);

    owners->page.Attach(QString(),
                        QString()); // no attached page: the request goes out with an empty session id
    owners->captures.SaveToPDF("nopage");
    // One capture of a kind at a time: the second PDF waits for the first one's reply.
    ASSERT_TRUE(sent.waitFor(2));
    EXPECT_EQ(sent.texts().size(), 2u);
    EXPECT_TRUE(Write(owners->captures, DataReply(pdfId, kPdfBytes)));
    ASSERT_TRUE(sent.waitFor(3));
    const auto texts = sent.texts();
    EXPECT_EQ(texts[0], QStringLiteral("{\"id\":%1,\"sessionId\":\"S1\",\"method\":\"Page.printToPDF\","
                                       "\"params\":{\"printBackground\":true}}")
                            .arg(pdfId)
                            .toUtf8());
    EXPECT_EQ(texts[1],
              QStringLiteral("{\"id\":%1,\"sessionId\":\"S1\",\"method\":\"Page.captureScreenshot\","
                             "\"params\":{\"format\":\"png\",\"fromSurface\":true}}")
                  .arg(pngId)
                  .toUtf8());
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("{\"id\":%1,\"sessionId\":\"\",").arg(pngId + 1).toUtf8()))
        << texts[2].toStdString();
}

TEST_F(ActionTest, AFullPathKeepsItsNameAndGetsItsFolders) {
    const QString target = f.dir.file("deep/er/A.PDF");
    owners->captures.SaveToPDF(target);
    EXPECT_EQ(OnlyPending(owners->captures, CaptureKind::Pdf).second, target);
    EXPECT_TRUE(QDir(f.dir.file("deep/er")).exists());

    // Backslashes from a page script are folder separators.
    QString windowsStyle = f.dir.file("shots\\page.jpg");
    windowsStyle.replace(u'/', u'\\');
    owners->captures.SaveToPNG(windowsStyle);
    EXPECT_EQ(OnlyPending(owners->captures, CaptureKind::Png).second, f.dir.file("shots/page.png"));
    EXPECT_TRUE(QDir(f.dir.file("shots")).exists());
}

TEST_F(ActionTest, ARefusedPathOrAFailedSendEndsTheCaptureQuietly) {
    owners->captures.SaveToPDF("first");
    const auto before = owners->captures.PendingCaptures(CaptureKind::Pdf);
    const QString log = f.logText();
    owners->captures.SaveToPDF("bad|name");
    owners->captures.SaveToPNG("/tmp/a<b");
    EXPECT_EQ(owners->captures.PendingCaptures(CaptureKind::Pdf), before);
    EXPECT_TRUE(owners->captures.PendingCaptures(CaptureKind::Png).empty());

    // A request that never left waits for no reply; the one before it still does.
    owners->cdp.CloseDevToolsSocket();
    EXPECT_NO_THROW(owners->captures.SaveToPNG("later"));
    EXPECT_EQ(owners->captures.PendingCaptures(CaptureKind::Pdf), before);
    EXPECT_TRUE(owners->captures.PendingCaptures(CaptureKind::Png).empty());
    EXPECT_EQ(f.logText(), log); // no line for any of the failures
    ASSERT_TRUE(sent.waitFor(1));
    EXPECT_EQ(sent.texts().size(), 1u);
}

TEST_F(ActionTest, EveryPendingCaptureIsWrittenToItsOwnFile) {
    owners->captures.SaveToPDF("first");
    owners->captures.SaveToPDF("second");
    owners->captures.SaveToPNG("picture");
    const auto pdfs = owners->captures.PendingCaptures(CaptureKind::Pdf);
    ASSERT_EQ(pdfs.size(), 2u);
    const int firstId = pdfs.begin()->first;
    const int secondId = pdfs.rbegin()->first;
    const int pngId = OnlyPending(owners->captures, CaptureKind::Png).first;

    // The replies arrive in any order.
    EXPECT_TRUE(Write(owners->captures, DataReply(secondId, kPdfBytes)));
    EXPECT_TRUE(Write(owners->captures, DataReply(pngId, kPngBytes)));
    EXPECT_TRUE(Write(owners->captures, DataReply(firstId, "Zmlyc3Q=")));
    EXPECT_EQ(f.dir.read("out/first.pdf"), "first");
    EXPECT_EQ(f.dir.read("out/second.pdf"), "%PDF-1.4\n");
    EXPECT_EQ(f.dir.read("out/picture.png"), QByteArray("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(owners->captures.PendingCaptures(CaptureKind::Pdf).empty());
    EXPECT_TRUE(owners->captures.PendingCaptures(CaptureKind::Png).empty());
    EXPECT_EQ(owners->captures.PendingPdfId, 0);
    const QString log = f.logText();
    EXPECT_TRUE(log.contains("PDF saved: " + f.dir.file("out/first.pdf")));
    EXPECT_TRUE(log.contains("PDF saved: " + f.dir.file("out/second.pdf")));
    EXPECT_TRUE(log.contains("PNG saved: " + f.dir.file("out/picture.png")));

    // A written capture is done: a second reply with its id is an ordinary reply.
    EXPECT_FALSE(Write(owners->captures, DataReply(firstId, kPdfBytes)));
    EXPECT_EQ(f.dir.read("out/first.pdf"), "first");
}

TEST_F(ActionTest, AReplyWithoutDataEndsTheCaptureAndTheNextGoesOut) {
    owners->captures.SaveToPDF("doc");
    owners->captures.SaveToPDF("next");
    const auto pdfs = owners->captures.PendingCaptures(CaptureKind::Pdf);
    ASSERT_EQ(pdfs.size(), 2u);
    const int id = pdfs.begin()->first;
    const int nextId = pdfs.rbegin()->first;
    ASSERT_TRUE(sent.waitFor(1));
    // A reply whose id is not the capture's number is not its reply.
    EXPECT_FALSE(
        Write(owners->captures,
              QStringLiteral("{\"id\":\"x%1\",\"result\":{\"data\":\"%2\"}}").arg(id).arg(kPdfBytes)));
    EXPECT_EQ(owners->captures.PendingCaptures(CaptureKind::Pdf).size(), 2u);
    // The browser's error reply ends the capture; it goes on as an ordinary reply.
    EXPECT_FALSE(Write(
        owners->captures,
        QStringLiteral("{\"id\":%1,\"error\":{\"code\":-32000,\"message\":\"Printing failed\"}}").arg(id)));
    EXPECT_EQ(owners->captures.PendingCaptures(CaptureKind::Pdf).count(id), 0u);
    EXPECT_FALSE(QFile::exists(f.dir.file("out/doc.pdf")));
    ASSERT_TRUE(sent.waitFor(2));
    EXPECT_TRUE(sent.texts()[1].startsWith(QStringLiteral("{\"id\":%1,").arg(nextId).toUtf8()));
    EXPECT_TRUE(Write(owners->captures, DataReply(nextId, kPdfBytes)));
    EXPECT_EQ(f.dir.read("out/next.pdf"), "%PDF-1.4\n");
}

TEST_F(ActionTest, AFailedWriteIsLogged) {
    owners->captures.AddPendingCapture(CaptureKind::Png, 4242, f.dir.file("missing/x.png"));
    EXPECT_TRUE(Write(owners->captures, DataReply(4242, kPngBytes)));
    EXPECT_TRUE(f.logText().contains("captureScreenshot save failed: No such file or directory"))
        << f.logText().toStdString();
    EXPECT_EQ(owners->captures.PendingCaptures(CaptureKind::Png).count(4242), 0u); // its one reply has come

    // Data that does not decode leaves an earlier file as it was.
    f.dir.write("old.pdf", "old");
    owners->captures.AddPendingCapture(CaptureKind::Pdf, 4243, f.dir.file("old.pdf"));
    EXPECT_TRUE(
        Write(owners->captures, QStringLiteral("{\"id\":4243,\"result\":{\"data\":\"@@not base64@@\"}}")));
    EXPECT_TRUE(f.logText().contains("printBackground save failed: "));
    EXPECT_EQ(f.dir.read("old.pdf"), "old");
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).filter("old.pdf").size(), 1); // no temporary left
}

TEST_F(ActionTest, ACaptureWhoseReplyNeverComesIsDroppedAndTheNextGoesOut) {
    owners->captures.ReplyLimitMs = 300;
    owners->captures.SaveToPDF("lost");
    owners->captures.SaveToPDF("next");
    ASSERT_TRUE(sent.waitFor(1));
    EXPECT_EQ(sent.count("Page.printToPDF"), 1); // the second waits for the first's reply
    // None comes: after the limit the first is dropped, with a line, and the second is sent.
    ASSERT_TRUE(sent.waitFor(2, 5000)) << f.logText().toStdString();
    EXPECT_EQ(sent.count("Page.printToPDF"), 2);
    EXPECT_TRUE(f.logText().contains("SaveToPDF: no reply within 300 ms, capture dropped: " +
                                     f.dir.file("out/lost.pdf")))
        << f.logText().toStdString();
    const auto [id, path] = OnlyPending(owners->captures, CaptureKind::Pdf);
    EXPECT_EQ(path, f.dir.file("out/next.pdf"));
    // Its reply, when it comes in time, is written as usual and drops nothing.
    EXPECT_TRUE(Write(owners->captures, DataReply(id, kPdfBytes)));
    EXPECT_TRUE(f.dir.read("out/next.pdf").startsWith("%PDF"));
    testsupport::PumpUntil([] { return false; }, 500);
    EXPECT_EQ(f.logText().count("capture dropped"), 1);
}
