// The compliance review started by a page script's FendrelFile call, against a real headless
// browser and a fake chat service: from a command script, and from a page the operator opened.
#include "core/JsonText.h"
#include "shell/ProgramOwners.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/OwnersProbe.h"
#include "tests/support/core/ReviewSetup.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using testsupport::BrowserFixture;
using testsupport::ChatReply;
using testsupport::FakeChatServer;
using testsupport::FakeHttpServer;

namespace {

const QString kAnswer = QStringLiteral("確認候補:\n「No.1」の表示は根拠の確認を推奨");

class FendrelFile : public ::testing::Test {
  protected:
    FendrelFile() : f("Timeout=20000\r\n") {
        server.SetReply("/p.html", testsupport::HtmlPage("<html><body><p>業界No.1の品質</p></body></html>"));
        server.SetReply("/q.html", testsupport::HtmlPage("<html><body>second page</body></html>"));
        // The window's settings gain the section ChatGPT (plain HTTP this time).
        f.dir.write("config.ini",
                    f.dir.read("config.ini") +
                        testsupport::ChatSection(chat, f.protectedSetting(testsupport::kLeakMarkKey), 1500));
        f.dir.write("prompt1.txt", "表現を確認してください。\r\n");
    }

    bool inputExists() const { return QFile::exists(f.dir.file("output/text.txt")); }
    QStringList outputFiles(const QString& pattern) const {
        return QDir(f.dir.file("output")).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // Opens the page as the operator does (address field), so its requests fill the review input.
    void openPage(const QString& target) {
        QFile::remove(f.dir.file("output/text.txt"));
        f.owners->OpenAddress(server.Url(target));
        ASSERT_TRUE(BrowserFixture::pumpUntil([&] {
            return inputExists() && !OwnersProbe::steps(*f.owners).FStepWaiting;
        })) << f.logText().toStdString();
    }
    // Settles the page's call: "ok:" or "err:" and the JSON of the value.
    QString settle(const QString& call) {
        return f.eval(
            QStringLiteral("Promise.resolve().then(() => ") + call +
            QStringLiteral(").then(v => 'ok:' + JSON.stringify(v), e => 'err:' + JSON.stringify(e))"));
    }
    void expectKeyNowhere() const {
        EXPECT_EQ(testsupport::FilesHolding(f.dir.path(), testsupport::kLeakMarkKey), QStringList());
        EXPECT_FALSE(dialogs.texts().join(u'\n').contains(testsupport::kLeakMarkKey));
    }

    FakeHttpServer server;
    FakeChatServer chat{FakeChatServer::Http};
    BrowserFixture f;
    testsupport::DialogRecorder dialogs;
};

TEST_F(FendrelFile, AScriptStepAsksForTheReviewAndTheRunnerGoesOnAfterIt) {
    chat.Answer(ChatReply::Content(kAnswer));
    // The step does not wait for the page's promise: the review's end lets the runner go on.
    f.dir.write("cmd.txt",
                (server.Url("/p.html") + "\r\nvoid window.external.FendrelFile('in.txt', 'out.txt')\r\n" +
                 server.Url("/q.html") + "\r\n")
                    .toUtf8());
    bool waitingAtTheQuestion = false;
    dialogs.onShow = [&] { waitingAtTheQuestion = OwnersProbe::steps(*f.owners).FStepWaiting; };
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] { return f.window->Memo2->toPlainText().contains(QStringLiteral("second page")); }, 30000))
        << f.logText().toStdString();

    EXPECT_TRUE(waitingAtTheQuestion);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("フェンドレルを実行します。\nよろしいですか？")});
    EXPECT_TRUE(f.logText().contains("Advance - URL=" + server.Url("/q.html")));
    // The review read the requests of the first page; the second page's load wrote a new input.
    const QStringList copies = outputFiles(QStringLiteral("text_*.txt"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(f.dir.read("output/" + copies[0]).contains(server.Url("/p.html").toUtf8()));
    ASSERT_EQ(chat.Requests().size(), 1u);
    EXPECT_TRUE(chat.Requests()[0].body.contains("/p.html"));
    EXPECT_EQ(outputFiles(QStringLiteral("result_*.txt")).size(), 1);
    EXPECT_EQ(OwnersProbe::tokens(*f.owners).GetToken(QStringLiteral("tok_ChatGPT_Response_content")),
              kAnswer);
    EXPECT_FALSE(OwnersProbe::steps(*f.owners).FStepWaiting);
    expectKeyNowhere();
}

TEST_F(FendrelFile, APageCallIsAnsweredByTheReviewsOutcome) {
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    openPage("/p.html");
    const QByteArray input = f.dir.read("output/text.txt");

    // A review that succeeds: answered null, its files kept, the input gone.
    chat.Answer(ChatReply::Content(kAnswer));
    EXPECT_EQ(settle("window.external.FendrelFile('a', 'b')"), "ok:null");
    EXPECT_FALSE(inputExists());
    const QStringList copies = outputFiles(QStringLiteral("text_*.txt"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(f.dir.read("output/" + copies[0]), input);
    const QStringList results = outputFiles(QStringLiteral("result_*.txt"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(f.dir.read("output/" + results[0]), "\xEF\xBB\xBF" + kAnswer.toUtf8());
    // The memo is handed the answer with CR LF line ends.
    EXPECT_EQ(f.window->reviewWindow.memo2, QString(kAnswer).replace(u'\n', QStringLiteral("\r\n")));
    EXPECT_EQ(f.window->reviewWindow.memo10.join(u'\n'),
              QStringLiteral("ChatGPT準備\nフェンドレルを実行中\nフェンドレル完了"));
    EXPECT_EQ(OwnersProbe::tokens(*f.owners).GetToken(QStringLiteral("tok_ChatGPT_Response_content")),
              kAnswer);
    EXPECT_TRUE(OwnersProbe::tokens(*f.owners)
                    .GetToken(QStringLiteral("tok_ChatGPT_Response"))
                    .contains("\"choices\""));
    EXPECT_EQ(QDir(f.dir.file("log_chatgpt")).entryList({"Fendrel_ChatGPT_*.txt"}, QDir::Files).size(), 1);
    // The page copy of the tokens comes with the next load.
    EXPECT_FALSE(OwnersProbe::steps(*f.owners).FStepWaiting);

    // A failed call: answered false with the reason, the input kept for another try.
    openPage("/p.html");
    chat.Answer(
        ChatReply::Error(500, QStringLiteral("The server had an error"), "server_error", "server_error"));
    EXPECT_EQ(settle("window.external.FendrelFile('a', 'b')"),
              "err:\"ChatGPT API 処理でエラーが発生しました。 HTTP/1.1 500 Internal Server Error\"");
    EXPECT_TRUE(inputExists());
    EXPECT_EQ(
        f.window->reviewWindow.memo10.last(),
        QStringLiteral("フェンドレル失敗: ChatGPT API 処理でエラーが発生しました。 HTTP/1.1 500 Internal "
                       "Server Error"));

    // A reply that never comes: the time-out (1500 ms) fails it, and the page and the window go on.
    chat.Answer(ChatReply::NeverAnswer());
    const QString timedOut = settle("window.external.FendrelFile('a', 'b')");
    EXPECT_TRUE(timedOut.startsWith("err:\"ChatGPT API 処理でエラーが発生しました。 Timeout"))
        << timedOut.toStdString();
    EXPECT_TRUE(inputExists());
    EXPECT_EQ(settle("window.external.SetGlobalVar('after', 'yes')"), "ok:true");
    chat.Answer(ChatReply::Content(QStringLiteral("確認候補なし")));
    EXPECT_EQ(settle("window.external.FendrelFile('a', 'b')"), "ok:null");
    EXPECT_FALSE(inputExists());

    // No input: the message, the step released, the call failed.
    EXPECT_EQ(settle("window.external.FendrelFile('a', 'b')"),
              "err:" + JsonQuote("review input not found: " + f.dir.file("output/text.txt")));
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("URLを入力しブラウザにページを表示してください。"));
    EXPECT_FALSE(OwnersProbe::steps(*f.owners).FStepWaiting);

    // Four calls reached the service over the one client, with the headers of the first.
    const auto requests = chat.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests)
        EXPECT_EQ(request.head.count("\r\nAuthorization: Bearer "), 1);
    EXPECT_EQ(OwnersProbe::chat(*f.owners).FChatHeadersSet, 1);
    EXPECT_TRUE(f.window->reviewWindow.buttonEnabled);
    expectKeyNowhere();
}

} // namespace
