// The review button of the whole window against a fake chat service: the settings, the chat
// client and the review of the window's owners, the window's memos, progress, cursor and dialogs.
#include "platform/text/Text.h"
#include "review/FendrelRequest.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/core/FormFixture.h"
#include "tests/support/core/OwnersProbe.h"
#include "tests/support/core/ReviewSetup.h"
#include "tests/support/core/WindowProbe.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::ChatReply;
using testsupport::FakeChatServer;

namespace {

// The review input as the page-load handling writes it: UTF-8 with a byte-order mark.
const QByteArray kInputBytes = "\xEF\xBB\xBFNo\tState\tMethod\tStatus\tURL\r\n"
                               "1\tFinished\tGET\t200\thttps://shop.example.jp/最安値\r\n";
// The CR LF breaks must reach the request unchanged; the accepted review checks them as escapes in
// the body.
const QString kPrompt =
    QStringLiteral("あなたは法務確認の補助者です。\r\n表現の確認候補を挙げてください。\r\n");
const QString kDone = QStringLiteral("フェンドレル完了");

class ReviewButton : public ::testing::Test {
  protected:
    void SetUp() override {
        // The settings and the prompt are written before f.build(), so they are in place from the
        // window's start. The key goes in protected, which lets expectKeyNowhere search the whole
        // folder, config.ini included.
        f.dir.write("config.ini",
                    "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n" +
                        testsupport::ChatSection(chat, f.protectedSetting(testsupport::kLeakMarkKey), 1500));
        f.dir.write("prompt1.txt", kPrompt.toUtf8());
        writeInput();
        form = f.build();
    }

    void writeInput() { f.dir.write("output/text.txt", kInputBytes); }
    bool inputExists() const { return QFile::exists(f.dir.file("output/text.txt")); }
    QStringList outputFiles(const QString& pattern) const {
        return QDir(f.dir.file("output")).entryList({pattern}, QDir::Files, QDir::Name);
    }
    QStringList memo10() const { return form->Memo10->toPlainText().split(QLatin1Char('\n')); }
    // The window is back to normal after a review.
    void expectReset() const {
        EXPECT_TRUE(form->BtnRecv1->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(form->ProgressBar1->value(), 0);
        EXPECT_FALSE(OwnersProbe::steps(WindowProbe::owners(*form)).FStepWaiting);
    }
    void expectKeyNowhere() const {
        EXPECT_EQ(testsupport::FilesHolding(f.dir.path(), testsupport::kLeakMarkKey), QStringList());
        EXPECT_FALSE(dialogs.texts().join(u'\n').contains(testsupport::kLeakMarkKey));
        EXPECT_FALSE(form->Memo2->toPlainText().contains(testsupport::kLeakMarkKey));
        EXPECT_FALSE(form->Memo10->toPlainText().contains(testsupport::kLeakMarkKey));
    }

    FakeChatServer chat{FakeChatServer::Https};
    testsupport::FormFixture f;
    testsupport::DialogRecorder dialogs;
    TForm1* form = nullptr;
};

TEST_F(ReviewButton, AnAcceptedReviewKeepsItsFilesShowsTheAnswerAndDeletesTheInput) {
    const QString answer = QStringLiteral("確認候補:\n「最安値」の表示\r\n専門家確認を推奨");
    const testsupport::HttpReply reply = ChatReply::Content(answer);
    chat.Answer(reply);
    // Seen at the review's first message pump, after the confirmation.
    bool busyDuring = false, disabledDuring = false;
    dialogs.onShow = [&] {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                busyDuring = QApplication::overrideCursor() &&
                             QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                disabledDuring = !form->BtnRecv1->isEnabled();
            },
            Qt::QueuedConnection);
    };
    form->Memo10->setPlainText(QStringLiteral("earlier"));

    form->BtnRecv1->click();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("フェンドレルを実行します。\nよろしいですか？"));
    EXPECT_EQ(dialogs.shown[0].buttons, plat::DialogButtons::YesNo);
    EXPECT_TRUE(busyDuring);
    EXPECT_TRUE(disabledDuring);

    // The request: the window's model, the prompt file and the input file as read, once.
    ASSERT_EQ(chat.Requests().size(), 1u);
    const QString inputText = QString::fromUtf8(kInputBytes.mid(3));
    EXPECT_EQ(chat.Requests()[0].body,
              FendrelRequestBody(QStringLiteral("gpt-4o"), kPrompt, FendrelUserMessage(inputText)).toUtf8());
    EXPECT_TRUE(chat.Requests()[0].body.startsWith("{\"model\":\"gpt-4o\",\"messages\":[{\"role\":\"system\","
                                                   "\"content\":\"あなたは法務確認の補助者です。\\r\\n"));
    EXPECT_EQ(chat.Requests()[0].head.count("\r\nAuthorization: Bearer "), 1);

    const QStringList copies = outputFiles(QStringLiteral("text_*.txt"));
    const QStringList results = outputFiles(QStringLiteral("result_*.txt"));
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^text_\\d{17}\\.txt$")).match(copies[0]).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^result_\\d{17}\\.txt$")).match(results[0]).hasMatch());
    EXPECT_EQ(f.dir.read("output/" + copies[0]), kInputBytes);
    EXPECT_EQ(f.dir.read("output/" + results[0]), "\xEF\xBB\xBF" + answer.toUtf8());
    EXPECT_FALSE(inputExists());

    EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("確認候補:\n「最安値」の表示\n専門家確認を推奨"));
    EXPECT_EQ(memo10(),
              (QStringList{QStringLiteral("ChatGPT準備"), QStringLiteral("フェンドレルを実行中"), kDone}));
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    expectReset();

    EXPECT_EQ(OwnersProbe::tokens(WindowProbe::owners(*form))
                  .GetToken(QStringLiteral("tok_ChatGPT_Response_content")),
              answer);
    EXPECT_EQ(
        OwnersProbe::tokens(WindowProbe::owners(*form)).GetToken(QStringLiteral("tok_ChatGPT_Response")),
        QString::fromUtf8(reply.body));
    const QStringList chatLogs =
        QDir(f.dir.file("log_chatgpt")).entryList({QStringLiteral("Fendrel_ChatGPT_*.txt")}, QDir::Files);
    ASSERT_EQ(chatLogs.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Fendrel_ChatGPT_\\d{17}\\.txt$")).match(chatLogs[0]).hasMatch());
    EXPECT_EQ(f.dir.read("log_chatgpt/" + chatLogs[0]),
              plat::EncodeSystem(QString::fromUtf8(reply.body) + QStringLiteral("\r\n")));

    // The review's post of WM_APP_ADVANCE reaches the step runner.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QString log = f.logText();
    EXPECT_TRUE(log.contains("CallChatGPTForFendrel:Start"));
    EXPECT_TRUE(log.contains("CallChatGPTForFendrel: request length="));
    EXPECT_TRUE(log.contains("Advance - no CDP session"));
    expectKeyNowhere();
}

TEST_F(ReviewButton, FailedReviewsKeepTheInputAndTheNextOneUsesTheSameHeaders) {
    struct Case {
        testsupport::HttpReply reply;
        QString memo10Start;
        QString logged;
    };
    const Case cases[] = {
        {ChatReply::Error(401, QStringLiteral("Incorrect API key provided: ") + testsupport::kLeakMarkKey),
         QStringLiteral(
             "フェンドレル失敗: ChatGPT API 処理でエラーが発生しました。 HTTP/1.1 401 Unauthorized"),
         QStringLiteral("PostChatCompletion: HTTP/1.1 401 Unauthorized: Incorrect API key provided: ***")},
        {ChatReply::Error(500, QStringLiteral("The server had an error"), "server_error", "server_error"),
         QStringLiteral("フェンドレル失敗: ChatGPT API 処理でエラーが発生しました。 HTTP/1.1 500"),
         QStringLiteral("PostChatCompletion: HTTP/1.1 500 Internal Server Error: The server had an error")},
        // The response time-out of the settings (1500 ms) ends the wait.
        {ChatReply::NeverAnswer(),
         QStringLiteral("フェンドレル失敗: ChatGPT API 処理でエラーが発生しました。 Timeout"),
         QStringLiteral("CallChatGPTForFendrel:Error Timeout")},
    };
    for (const Case& c : cases) {
        const QString name = c.logged;
        chat.Answer(c.reply);
        form->BtnRecv1->click();
        EXPECT_TRUE(inputExists()) << name.toStdString();
        EXPECT_TRUE(memo10().last().startsWith(c.memo10Start)) << memo10().last().toStdString();
        EXPECT_TRUE(form->Memo2->toPlainText().startsWith(
            QStringLiteral("ChatGPT API 処理でエラーが発生しました。\n")));
        EXPECT_TRUE(f.logText().contains(c.logged)) << name.toStdString();
        EXPECT_EQ(
            OwnersProbe::tokens(WindowProbe::owners(*form)).GetToken(QStringLiteral("tok_ChatGPT_Response")),
            QString());
        expectReset();
    }
    // The failures left their copies and results; the window still reviews.
    EXPECT_EQ(outputFiles(QStringLiteral("result_*.txt")).size(), 3);
    chat.Answer(ChatReply::Content(QStringLiteral("確認候補なし")));
    form->BtnRecv1->click();
    EXPECT_EQ(memo10().last(), kDone);
    EXPECT_FALSE(inputExists());
    EXPECT_EQ(dialogs.shown.size(), 4);

    // One client for the run: its headers were set by the first call and sent unchanged.
    const auto requests = chat.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.head, requests[0].head);
        EXPECT_EQ(request.body, requests[0].body);
    }
    EXPECT_EQ(
        requests[0].head.count("\r\nAuthorization: Bearer " + testsupport::kLeakMarkKey.toUtf8() + "\r\n"),
        1);
    EXPECT_TRUE(requests[0].head.contains("\r\nContent-Type: application/json\r\n"));
    EXPECT_TRUE(requests[0].head.contains("\r\nAccept: application/json\r\n"));
    EXPECT_EQ(OwnersProbe::chat(WindowProbe::owners(*form)).FChatHeadersSet, 1);
    expectKeyNowhere();
}

TEST_F(ReviewButton, WithoutInputOrConsentNothingIsSent) {
    dialogs.yesNoAnswer = plat::DialogResult::No;
    form->BtnRecv1->click();
    EXPECT_TRUE(inputExists());
    // After a refusal the folder holds only the input, so no copy or result may be made before the
    // answer.
    EXPECT_EQ(outputFiles(QStringLiteral("*")), QStringList{QStringLiteral("text.txt")});

    QFile::remove(f.dir.file("output/text.txt"));
    form->BtnRecv1->click();
    // Two texts for two clicks: the first asked and was refused, the second reported the missing
    // input without asking, so the input is checked before the confirmation.
    EXPECT_EQ(dialogs.texts(),
              (QStringList{QStringLiteral("フェンドレルを実行します。\nよろしいですか？"),
                           QStringLiteral("URLを入力しブラウザにページを表示してください。")}));
    EXPECT_EQ(dialogs.shown[1].buttons, plat::DialogButtons::Ok);
    EXPECT_TRUE(chat.Requests().empty());
    expectReset();
}

TEST_F(ReviewButton, AClickWithoutInputLeavesAWaitingStepWaiting) {
    QFile::remove(f.dir.file("output/text.txt"));
    OwnersProbe::steps(WindowProbe::owners(*form)).FStepWaiting = true; // a URL step waits for its page
    form->BtnRecv1->click();
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("URLを入力しブラウザにページを表示してください。")});
    EXPECT_TRUE(OwnersProbe::steps(WindowProbe::owners(*form)).FStepWaiting);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_TRUE(chat.Requests().empty());
}

TEST_F(ReviewButton, AFileErrorIsShownInTheExceptionBoxOnceTheWindowIsReset) {
    // The input vanishes at the review's first message pump, before its copy is taken.
    dialogs.onShow = [this] {
        // The error box calls onShow again; testing that nothing is recorded yet limits the
        // removal to the confirmation.
        if (dialogs.shown.isEmpty())
            QMetaObject::invokeMethod(
                qApp, [this] { QFile::remove(f.dir.file("output/text.txt")); }, Qt::QueuedConnection);
    };
    form->BtnRecv1->click();
    // These are the confirmation and the exception box. The input was still there when the click
    // checked for it, so the copy fails instead of the missing-input message appearing.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].caption, QApplication::applicationName());
    EXPECT_TRUE(dialogs.shown[1].text.startsWith(QStringLiteral("Cannot copy")))
        << dialogs.shown[1].text.toStdString();
    // Only the first progress line is there, so the review stopped before it announced the
    // request.
    EXPECT_EQ(memo10(), QStringList{QStringLiteral("ChatGPT準備")});
    EXPECT_TRUE(chat.Requests().empty());
    expectReset();
}

} // namespace
