// Reading PDF text through the browser's own viewer, against a real headless browser with
// PDFs the tests print themselves.
#include "core/JsonText.h"
#include "platform/json/Json.h"
#include "review/PdfViewerScripts.h"
#include "review/PdfViewerTargetList.h"
#include "shell/ProgramOwners.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/OwnersProbe.h"

#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

using testsupport::BrowserFixture;
using testsupport::FakeHttpServer;

namespace {

// Three pages: Japanese text, a line with "#" and "%", and a last page.
const char* const kDocumentA = R"HTML(<html><head><meta charset="utf-8"></head><body>
<p>First page 日本語のテキスト</p>
<p>line with # and % signs</p>
<p style="page-break-before:always">Second page 二ページ目</p>
<p style="page-break-before:always">Third page end</p>
</body></html>)HTML";
const QString kTextA = QStringLiteral(
    "First page 日本語のテキスト\nline with # and % signs\nSecond page 二ページ目\nThird page end");

const char* const kDocumentB = R"HTML(<html><head><meta charset="utf-8"></head><body>
<p>Document B 文書</p><p style="page-break-before:always">B two</p></body></html>)HTML";
const QString kTextB = QStringLiteral("Document B 文書\nB two");

class PdfText : public ::testing::Test {
  protected:
    void SetUp() override {
        server.SetReply("/a.html", testsupport::HtmlPage(kDocumentA));
        server.SetReply("/b.html", testsupport::HtmlPage(kDocumentB));
        server.SetReply("/start.html", testsupport::HtmlPage("<html><body>start</body></html>"));
        ASSERT_TRUE(f.start()) << f.logText().toStdString();
        pdfA = f.dir.file("docs with # and blanks/a #1 %.pdf");
        pdfB = f.dir.file("docs with # and blanks/b.pdf");
        printPdf("/a.html", pdfA);
        printPdf("/b.html", pdfB);
        openStart();
    }

    // The served page printed by the browser into a PDF file.
    void printPdf(const QString& page, const QString& path) {
        OwnersProbe::frames(*f.owners).ExpectOperatorNavigation();
        ASSERT_TRUE(f.navigate(server.Url(page)));
        DevToolsConnection& cdp = OwnersProbe::cdp(*f.owners);
        const int id = cdp.NextCDPId();
        const QString reply = cdp.SendAndWait(
            id,
            QStringLiteral("{\"id\":%1,\"sessionId\":%2,\"method\":\"Page.printToPDF\",\"params\":{}}")
                .arg(id)
                .arg(JsonQuote(OwnersProbe::page(*f.owners).SessionId())),
            30000);
        const auto doc = plat::json::Parse(reply);
        ASSERT_TRUE(doc) << reply.toStdString();
        const QByteArray bytes = QByteArray::fromBase64(
            JsonMemberText(JsonMemberObject(&*doc, QStringLiteral("result")), QStringLiteral("data"))
                .toLatin1());
        ASSERT_TRUE(bytes.startsWith("%PDF")) << reply.left(200).toStdString();
        f.dir.write(path.mid(f.dir.path().size()), bytes);
    }

    void openStart() {
        OwnersProbe::frames(*f.owners).ExpectOperatorNavigation();
        ASSERT_TRUE(f.navigate(server.Url("/start.html")));
    }

    // Settles the call's promise and tells how: "ok:" or "err:" and the JSON of the value.
    QString settle(const QString& call) {
        return f.eval(
            QStringLiteral("Promise.resolve().then(() => ") + call +
            QStringLiteral(").then(v => 'ok:' + JSON.stringify(v), e => 'err:' + JSON.stringify(e))"));
    }

    // Waits for the log line that starts with the prefix and answers the rest of it.
    QString loggedAnswer(const QString& prefix, int timeoutMs = 40000) {
        QString answer;
        BrowserFixture::pumpUntil(
            [&] {
                const QString log = f.logText();
                const qsizetype at = log.lastIndexOf(prefix);
                if (at < 0)
                    return false;
                const qsizetype end = log.indexOf(QStringLiteral("\r\n"), at);
                answer = log.mid(at + prefix.size(), end - at - prefix.size());
                return true;
            },
            timeoutMs);
        return answer;
    }

    // The viewer targets that have a session attached to them now.
    int attachedViewers() {
        DevToolsConnection& cdp = OwnersProbe::cdp(*f.owners);
        const int id = cdp.NextCDPId();
        const auto doc = plat::json::Parse(cdp.SendAndWait(
            id, QStringLiteral("{\"id\":%1,\"method\":\"Target.getTargets\"}").arg(id), 10000));
        const plat::json::Value* result = doc ? JsonMemberObject(&*doc, QStringLiteral("result")) : nullptr;
        const plat::json::Value* infos = result ? result->find(u"targetInfos") : nullptr;
        int attached = 0;
        for (std::size_t i = 0; infos && i < infos->size(); ++i) {
            const plat::json::Value& info = infos->at(i);
            if (JsonMemberText(&info, QStringLiteral("url"))
                    .startsWith(QString::fromUtf16(kPdfViewerPrefix)) &&
                JsonMemberText(&info, QStringLiteral("attached")) == QLatin1String("true"))
                ++attached;
        }
        return attached;
    }

    // A new tab on about:blank with a flat session of its own; its session id.
    QString openSecondTab() {
        DevToolsConnection& cdp = OwnersProbe::cdp(*f.owners);
        int id = cdp.NextCDPId();
        const auto created = plat::json::Parse(cdp.SendAndWait(
            id,
            QStringLiteral(
                "{\"id\":%1,\"method\":\"Target.createTarget\",\"params\":{\"url\":\"about:blank\"}}")
                .arg(id),
            10000));
        const QString tab =
            JsonMemberText(JsonMemberObject(&*created, QStringLiteral("result")), QStringLiteral("targetId"));
        id = cdp.NextCDPId();
        const auto attached = plat::json::Parse(cdp.SendAndWait(
            id,
            QStringLiteral("{\"id\":%1,\"method\":\"Target.attachToTarget\",\"params\":{\"targetId\":%2,"
                           "\"flatten\":true}}")
                .arg(id)
                .arg(JsonQuote(tab)),
            10000));
        return JsonMemberText(JsonMemberObject(&*attached, QStringLiteral("result")),
                              QStringLiteral("sessionId"));
    }

    QString session() const { return OwnersProbe::page(*f.owners).SessionId(); }

    FakeHttpServer server;
    BrowserFixture f;
    QString pdfA, pdfB;
};

// The file SavePDFText writes for the text: UTF-8 lines ended by CR LF.
QByteArray savedFile(const QString& text) {
    return QString(text)
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"))
        .append(QStringLiteral("\r\n"))
        .toUtf8();
}

QString savedAnswer(const QString& path, const QString& text) {
    return QStringLiteral("{\"ok\":true,\"path\":%1,\"textLen\":%2}")
        .arg(JsonQuote(path))
        .arg(QString::fromUtf8(savedFile(text)).size());
}

// The viewer result's text and length from an answer (or "ok:" and the JSON of a settled
// call).
std::pair<QString, int> textOf(QString answer) {
    if (answer.startsWith(QLatin1String("ok:")))
        answer = answer.mid(3);
    const auto doc = plat::json::Parse(answer);
    if (!doc || JsonMemberText(&*doc, QStringLiteral("ok")) != QLatin1String("true"))
        return {QStringLiteral("<no text: ") + answer + QLatin1Char('>'), -1};
    return {JsonMemberText(&*doc, QStringLiteral("text")), JsonMemberInt(&*doc, QStringLiteral("textLen"))};
}

QString fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace

TEST_F(PdfText, PageScriptsOpenReadAndSaveTheirPdfs) {
    // OpenPDF2 replaces the calling page: its answer shows in the log only.
    const QString outA = f.dir.file("out/a #1 %.txt");
    f.dir.write("out/.keep", "");
    f.eval("window.external.OpenPDF2(" + JsonQuote(pdfA) + ", " + JsonQuote(outA) + "); 'sent'");
    EXPECT_EQ(loggedAnswer("OpenPDF2 saveRes = "), savedAnswer(outA, kTextA)) << f.logText().toStdString();
    EXPECT_EQ(f.dir.read("out/a #1 %.txt"), savedFile(kTextA));
    // The encoded URL opened the very file, "#", "%" and blanks included.
    EXPECT_EQ(f.eval("location.href"), fileUrl(pdfA));

    // The PDF's own document calls too.
    EXPECT_EQ(textOf(settle("window.external.GetPDFText()")), std::make_pair(kTextA, int(kTextA.size())));
    const QString saved = f.dir.file("out/saved.txt");
    EXPECT_EQ(settle("window.external.SavePDFText(" + JsonQuote(saved) + ")"),
              "ok:" + savedAnswer(saved, kTextA));
    EXPECT_EQ(f.dir.read("out/saved.txt"), savedFile(kTextA));

    // Another PDF in the same tab: its text, not the one shown before.
    const QString outB = f.dir.file("out/b.txt");
    f.eval("window.external.PDFtoText(" + JsonQuote(pdfB) + ", " + JsonQuote(outB) + "); 'sent'");
    EXPECT_EQ(loggedAnswer("PDFtoText saveRes = "), savedAnswer(outB, kTextB));
    EXPECT_EQ(f.dir.read("out/b.txt"), savedFile(kTextB));

    f.eval("window.external.OpenPDF(" + JsonQuote(pdfA) + "); 'sent'");
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] { return f.logText().contains("OpenPDF res = ") && f.eval("location.href") == fileUrl(pdfA); }));
    // OpenPDF only opens: right after it the viewer may not be listed yet.
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] { return textOf(OwnersProbe::pdf(*f.owners).GetPDFText(session())).first == kTextA; }));

    EXPECT_EQ(attachedViewers(), 0);
    // The log tells lengths, never the document's text.
    const QString log = f.logText();
    EXPECT_FALSE(log.contains(QStringLiteral("二ページ目")));
    EXPECT_FALSE(log.contains(QStringLiteral("B two")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"textLen\":%1").arg(kTextA.size())));
}

TEST_F(PdfText, FailuresAreAnsweredAndWriteNothing) {
    PdfCommands& pdf = OwnersProbe::pdf(*f.owners);
    const QString out = f.dir.file("never.txt");
    // Nothing shown yet: no viewer for this page.
    EXPECT_EQ(settle("window.external.GetPDFText()"), "ok:{\"ok\":false,\"error\":\"attach failed\"}");
    EXPECT_EQ(settle("window.external.SavePDFText(" + JsonQuote(out) + ")"),
              "ok:{\"ok\":false,\"error\":\"GetPDFText failed\",\"path\":" + JsonQuote(out) + "}");
    EXPECT_EQ(settle("window.external.SavePDFText('')"), "ok:{\"ok\":false,\"error\":\"empty path\"}");

    const QString missing = f.dir.file("no such file.pdf");
    const QString notFound =
        "{\"ok\":false,\"error\":\"net::ERR_FILE_NOT_FOUND\",\"url\":" + JsonQuote(fileUrl(missing)) + "}";
    EXPECT_EQ(pdf.OpenPDF(missing, session()), notFound);
    EXPECT_EQ(pdf.OpenPDF2(missing, out, session()), notFound);
    EXPECT_EQ(pdf.PDFtoText(missing, out, session()), notFound);

    // A file named .pdf that holds none: the viewer opens it and finds no text.
    f.dir.write("fake.pdf", "this is no PDF\n");
    EXPECT_EQ(pdf.OpenPDF2(f.dir.file("fake.pdf"), out, session()),
              "{\"ok\":false,\"error\":\"GetPDFText failed\",\"path\":" + JsonQuote(out) + "}");
    // A text file opens, but no viewer ever comes.
    f.dir.write("plain.txt", "plain text\n");
    const QString plainUrl = fileUrl(f.dir.file("plain.txt"));
    EXPECT_EQ(pdf.OpenPDF(f.dir.file("plain.txt"), session()),
              "{\"ok\":true,\"url\":" + JsonQuote(plainUrl) + ",\"sessionId\":" + JsonQuote(session()) + "}");
    EXPECT_EQ(pdf.PDFtoText(f.dir.file("plain.txt"), out, session()),
              "{\"ok\":false,\"error\":\"pdf viewer target timeout\",\"url\":" + JsonQuote(plainUrl) + "}");
    EXPECT_FALSE(QFileInfo::exists(out));

    // A folder that does not exist.
    const QString noFolder = f.dir.file("no folder/t.txt");
    const QString answer = pdf.OpenPDF2(pdfA, noFolder, session());
    EXPECT_TRUE(answer.startsWith("{\"ok\":false,\"error\":\"Cannot create file")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith(",\"path\":" + JsonQuote(noFolder) + "}")) << answer.toStdString();

    // Empty inputs, tested in the order path, path2, session.
    const struct {
        QString answer;
        const char* error;
    } empties[] = {
        {pdf.OpenPDF("", ""), "empty path"},
        {pdf.OpenPDF(pdfA, ""), "empty sessionId"},
        {pdf.OpenPDF2("", "", ""), "empty path1"},
        {pdf.OpenPDF2(pdfA, "", ""), "empty path2"},
        {pdf.PDFtoText(pdfA, out, ""), "empty sessionId"},
        {pdf.SavePDFText("", session()), "empty path"},
    };
    for (const auto& e : empties)
        EXPECT_EQ(e.answer, "{\"ok\":false,\"error\":\"" + QString::fromLatin1(e.error) + "\"}");
    EXPECT_EQ(attachedViewers(), 0);
}

TEST_F(PdfText, TwoTabsWithTwoPdfsAreReadSeparately) {
    PdfCommands& pdf = OwnersProbe::pdf(*f.owners);
    const QString other = openSecondTab();
    ASSERT_FALSE(other.isEmpty());
    const QString outA = f.dir.file("a.txt");
    const QString outB = f.dir.file("b.txt");
    EXPECT_EQ(pdf.OpenPDF2(pdfB, outB, other), savedAnswer(outB, kTextB));
    EXPECT_EQ(pdf.OpenPDF2(pdfA, outA, session()), savedAnswer(outA, kTextA));
    EXPECT_EQ(f.dir.read("b.txt"), savedFile(kTextB));
    EXPECT_EQ(f.dir.read("a.txt"), savedFile(kTextA));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(textOf(pdf.GetPDFText(other)).first, kTextB);
        EXPECT_EQ(textOf(pdf.GetPDFText(session())).first, kTextA);
    }
    // The same file again in the same tab: the new document's viewer.
    EXPECT_EQ(pdf.OpenPDF2(pdfB, outB, session()), savedAnswer(outB, kTextB));
    EXPECT_EQ(textOf(settle("window.external.GetPDFText()")).first, kTextB);
    EXPECT_EQ(attachedViewers(), 0);
}

namespace {

// A page with a stand-in for the viewer's element, so that the viewer scripts run against
// replies the test chooses.
const char* const kFakeViewerPage = R"HTML(<html><body><script>
customElements.define('pdf-viewer', class extends HTMLElement {
  constructor() {
    super();
    this.attachShadow({ mode: 'open' }).innerHTML = '<div id="plugin" tabindex="0"></div>';
  }
});
// A viewer whose controller answers the replies in turn ('reject' rejects).
window.makeViewer = function (replies) {
  document.body.querySelectorAll('pdf-viewer').forEach((v) => v.remove());
  const v = document.createElement('pdf-viewer');
  document.body.append(v);
  window.calls = 0;
  v.currentController = {
    selectAll() {},
    getSelectedText() {
      window.calls++;
      const r = replies.shift();
      return r === 'reject' ? Promise.reject(new Error('no')) : Promise.resolve(r);
    },
  };
  return v;
};
window.texts = (lengths) => lengths.map((n, i) => ({ selectedText: String.fromCharCode(97 + i).repeat(n),
                                                      type: 'getSelectedTextReply', messageId: 'm' + i }));
</script></body></html>)HTML";

class PdfViewerScript : public ::testing::Test {
  protected:
    void SetUp() override {
        server.SetReply("/viewer.html", testsupport::HtmlPage(kFakeViewerPage));
        ASSERT_TRUE(f.start()) << f.logText().toStdString();
        ASSERT_TRUE(f.navigate(server.Url("/viewer.html")));
    }

    // Sets the viewer up, runs the text script and answers its result as JSON and the
    // number of reads it made.
    QString run(const QString& setUp) {
        f.eval(QStringLiteral("window.calls = 0; ") + setUp + QStringLiteral("; 'set'"));
        const QString result = f.eval(QStringLiteral("(async () => JSON.stringify(await ") +
                                      BuildPdfViewerTextScript() + QStringLiteral("))()"));
        return result + QStringLiteral(" reads=") + f.eval(QStringLiteral("String(window.calls)"));
    }

    FakeHttpServer server;
    BrowserFixture f;
};

QString result(const QString& text, const QString& messageId) {
    return QStringLiteral("{\"ok\":%1,\"textLen\":%2,\"text\":%3,\"replyType\":\"getSelectedTextReply\","
                          "\"messageId\":%4}")
        .arg(text.isEmpty() ? "false" : "true")
        .arg(text.size())
        .arg(JsonQuote(text), JsonQuote(messageId));
}

} // namespace

TEST_F(PdfViewerScript, ReadsUntilTheLengthRepeatsAndKeepsTheLongest) {
    EXPECT_EQ(run("makeViewer(texts([120, 120, 7]))"), result(QString(120, u'a'), "m1") + " reads=2");
    // Empty reads leave the last length as it was.
    EXPECT_EQ(run("makeViewer(texts([0, 80, 0, 80, 9]))"), result(QString(80, u'b'), "m3") + " reads=4");
    EXPECT_EQ(run("makeViewer(texts([100, 90, 90]))"), result(QString(100, u'a'), "m2") + " reads=3");
    // A rejected read counts as a pass.
    EXPECT_EQ(run("makeViewer(['reject'].concat(texts([0, 5, 5]).slice(1)))"),
              result(QString(5, u'b'), "m2") + " reads=3");
    // No text in 15 reads; the last messageId that was there stays, 0 included.
    EXPECT_EQ(run("makeViewer([{ selectedText: '', type: 'getSelectedTextReply', messageId: 0 }].concat("
                  "Array.from({ length: 20 }, () => ({ selectedText: '' }))))"),
              result(QString(), "0") + " reads=15");
}

TEST_F(PdfViewerScript, AViewerThatCannotBeUsedSaysWhy) {
    EXPECT_EQ(run("document.body.querySelectorAll('pdf-viewer').forEach((v) => v.remove())"),
              "{\"ok\":false,\"error\":\"pdf-viewer not found\"} reads=0");
    EXPECT_EQ(run("makeViewer([]).currentController = null"),
              "{\"ok\":false,\"error\":\"currentController not found\"} reads=0");
    EXPECT_EQ(run("makeViewer([]).shadowRoot.innerHTML = ''"),
              "{\"ok\":false,\"error\":\"plugin not found\"} reads=0");
    EXPECT_EQ(run("makeViewer([]).currentController.selectAll = () => { throw new Error('boom'); }"),
              "{\"ok\":false,\"error\":\"selectAll failed: Error: boom\"} reads=0");
}

TEST_F(PdfViewerScript, TheReadyScriptWaitsForTheDocumentToLoad) {
    const auto ready = [&](const QString& setUp, int waitMs) {
        f.eval(setUp + QStringLiteral("; 'set'"));
        return f.eval(BuildPdfViewerReadyScript(waitMs));
    };
    EXPECT_EQ(ready("const v = makeViewer([]); v.loadState_ = 'loading';"
                    " setTimeout(() => { v.loadState_ = 'success'; }, 200)",
                    10000),
              "success");
    EXPECT_EQ(ready("makeViewer([]).loadState_ = 'failed'", 10000), "failed");
    // A viewer that tells no load state is ready once it has its controller.
    EXPECT_EQ(ready("makeViewer([])", 10000), "unknown");
    EXPECT_EQ(ready("makeViewer([]).currentController = null", 300), "waiting");
    EXPECT_EQ(ready("makeViewer([]).loadState_ = 'loading'", 300), "waiting");
}
