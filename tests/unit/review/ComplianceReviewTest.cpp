/*
 * Runs the review of a text file from the button or the bridge call down to the HTTP request,
 * against a fake chat server and a fake window. The fixture holds what the parts share: the
 * folder, the tokens, the window, the step and the settings. A test prepares these, queues a reply
 * where it needs a special one, starts the review and then checks files, tokens, window and
 * requests. The rule behind most checks is that the input file is deleted after an answer and kept
 * after a failure, while the waiting step is released in both cases. Later tests call the file
 * runner and the request on their own.
 */
#include "core/JsonText.h"
#include "core/Tokens.h"
#include "review/FendrelRequest.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/unit/review/ReviewFixture.h"
#include <QElapsedTimer>
#include <QRegularExpression>

using testsupport::ChatReply;

namespace {

const QString kInput = QStringLiteral("No\tState\tURL\r\n1\tFinished\thttps://example.jp/\r\n");
const QString kDone = QStringLiteral("フェンドレル完了");

class ComplianceReviewTest : public ReviewFixture {
  protected:
    // Replaces the base SetUp without calling it, so the folder has to be ready once the fixture
    // is constructed.
    void SetUp() override { WriteFile(QStringLiteral("output/text.txt"), kInput); }
    QString InputPath() const { return folder + QStringLiteral("output/text.txt"); }
    // The bridge call's failure message, or "(answered)".
    QString BridgeFailure() {
        try {
            Review().FendrelFile();
        } catch (const plat::Exception& e) {
            return e.message();
        }
        return QStringLiteral("(answered)");
    }
    // The window and the step must be back at rest, with exactly one advance posted. The count
    // runs on over a whole test, so a test with several reviews sets it to 0 before the next one.
    void ExpectResetOnce() const {
        EXPECT_EQ(step.advancesPosted, 1);
        EXPECT_FALSE(step.stepWaiting);
        EXPECT_TRUE(window.buttonEnabled);
        EXPECT_FALSE(window.busy);
        EXPECT_EQ(window.progress, 0);
    }
    // Looks for the key in what the window was given, in the tokens and in the written files. The
    // fixture's key is easy to recognise, so one search finds it wherever it leaked.
    void ExpectKeyNowhere() const {
        EXPECT_FALSE((window.Everything() + tokens.FTokens->join(u'\n')).contains(kRecognisableKey));
        EXPECT_FALSE(AllFileTexts().contains(kRecognisableKey));
    }
};

TEST_F(ComplianceReviewTest, AcceptedReviewKeepsCopyAndResultAndDeletesTheInput) {
    // The answer mixes LF and CR LF, so the checks below can tell which places keep the breaks and
    // which change them.
    const QString answer = QStringLiteral("確認候補:\n「最安値」\r\n修正検討");
    chat.Answer(ChatReply::Content(answer));
    EXPECT_EQ(BridgeFailure(), QStringLiteral("(answered)"));

    const QStringList copies = Files(QStringLiteral("output"), QStringLiteral("text_*.txt"));
    const QStringList results = Files(QStringLiteral("output"), QStringLiteral("result_*.txt"));
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^text_\\d{17}\\.txt$")).match(copies[0]).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^result_\\d{17}\\.txt$")).match(results[0]).hasMatch());
    // The copy has the input's bytes without a byte order mark; the result file starts with one
    // (EF BB BF) and keeps the answer's own breaks.
    EXPECT_EQ(FileBytes(folder + QStringLiteral("output/") + copies[0]), kInput.toUtf8());
    EXPECT_EQ(FileBytes(folder + QStringLiteral("output/") + results[0]), "\xEF\xBB\xBF" + answer.toUtf8());
    EXPECT_FALSE(QFile::exists(InputPath()));

    // The memo gets CR LF throughout: the single LF after the first line is widened, and the CR LF
    // that was there is not doubled.
    EXPECT_EQ(window.memo2, QStringLiteral("確認候補:\r\n「最安値」\r\n修正検討"));
    EXPECT_EQ(window.memo10,
              (QStringList{QStringLiteral("ChatGPT準備"), QStringLiteral("フェンドレルを実行中"), kDone}));
    // The bar goes up to 100 and back to 0, which is the state that ExpectResetOnce asks for.
    EXPECT_EQ(window.progressSteps, (QList<int>{0, 10, 30, 100, 0}));
    EXPECT_EQ(window.progressMin, 0);
    EXPECT_EQ(window.progressMax, 100);
    EXPECT_EQ(window.dialogs, QStringList{QStringLiteral("フェンドレルを実行します。\nよろしいですか？")});
    ExpectResetOnce();

    EXPECT_EQ(tokens.GetToken(QStringLiteral("tok_ChatGPT_Response_content")), answer);
    const QString reply = tokens.GetToken(QStringLiteral("tok_ChatGPT_Response"));
    EXPECT_TRUE(reply.contains(QStringLiteral("\"choices\"")));
    const QStringList chatLogs =
        Files(QStringLiteral("log_chatgpt"), QStringLiteral("Fendrel_ChatGPT_*.txt"));
    ASSERT_EQ(chatLogs.size(), 1);
    // The chat log holds the raw reply, as the token does, followed by one line break.
    EXPECT_EQ(FileBytes(folder + QStringLiteral("log_chatgpt/") + chatLogs[0]),
              (reply + QStringLiteral("\r\n")).toUtf8());
    ExpectKeyNowhere();
}

// Compares the whole body byte for byte, so the order of the members, the escapes and the prompt's
// final line break count as well.
TEST_F(ComplianceReviewTest, TheBodyIsThePromptAndTheInputAsSent) {
    Review().BtnRecv1Click();
    ASSERT_EQ(chat.Requests().size(), 1u);
    const QString expected =
        QStringLiteral("{\"model\":\"gpt-4o\",\"messages\":[{\"role\":\"system\",\"content\":"
                       "\"あなたは法務確認の補助者です。\\r\\n\"},{\"role\":\"user\",\"content\":") +
        JsonQuote(FendrelUserMessage(kInput)) + QStringLiteral("}],\"temperature\":0.2}");
    EXPECT_EQ(chat.Requests()[0].body, expected.toUtf8());
}

TEST_F(ComplianceReviewTest, AFailedCallIsReportedAsFailedAndKeepsTheInput) {
    // The server's error text repeats the key, as a real one may, so the test shows that the key
    // is masked before the text is logged.
    chat.Answer(ChatReply::Error(401, QStringLiteral("Incorrect API key provided: ") + kRecognisableKey));
    // A token from an earlier review. A failed call must leave it as it was, which the comparison
    // of the whole token list checks below.
    tokens.FTokens->append(QStringLiteral("tok_ChatGPT_Response_content=old"));
    const QString failure = BridgeFailure();
    EXPECT_EQ(failure, QStringLiteral("ChatGPT API 処理でエラーが発生しました。 HTTP/1.1 401 Unauthorized"));
    EXPECT_TRUE(QFile::exists(InputPath()));
    // The failure is one line with the parts joined by a space, while the memo shows the same
    // parts on two lines.
    EXPECT_EQ(window.memo10.last(), QStringLiteral("フェンドレル失敗: ") + failure);
    EXPECT_EQ(window.memo2,
              QStringLiteral("ChatGPT API 処理でエラーが発生しました。\r\nHTTP/1.1 401 Unauthorized"));
    EXPECT_TRUE(window.log.contains(QStringLiteral("CallChatGPTForFendrel:Error Res=")));
    EXPECT_TRUE(window.log.contains(QStringLiteral("CallChatGPTForFendrel:Error HTTP/1.1 401 Unauthorized")));
    // The key appears as "***", and the rest of the server's message stays readable.
    EXPECT_TRUE(window.log.contains(
        QStringLiteral("PostChatCompletion: HTTP/1.1 401 Unauthorized: Incorrect API key provided: ***")));
    EXPECT_EQ(*tokens.FTokens, QStringList{QStringLiteral("tok_ChatGPT_Response_content=old")});
    EXPECT_TRUE(Files(QStringLiteral("log_chatgpt"), QStringLiteral("*")).isEmpty());
    ExpectResetOnce();
    ExpectKeyNowhere();
}

TEST_F(ComplianceReviewTest, RepliesWithoutAnAnswerFail) {
    struct Case {
        // What the fake server answers in this case.
        testsupport::HttpReply reply;
        QString failure;
        QString memo2Start; // the result text shown
    };
    const Case cases[] = {
        {ChatReply::EmptyChoices(), QStringLiteral("CallChatGPTForFendrel: choices empty"),
         QStringLiteral("{")},
        {ChatReply::NotJson("<html>busy</html>"), QStringLiteral("CallChatGPTForFendrel: JSON parse failed"),
         QStringLiteral("<html>busy</html>")},
        {ChatReply::Error(500, QStringLiteral("The server had an error"), "server_error", "server_error"),
         QStringLiteral("ChatGPT API 処理でエラーが発生しました。 HTTP/1.1 500 Internal Server Error"),
         QStringLiteral("ChatGPT API 処理でエラーが発生しました。\r\n")},
        // A redirect names its status and where it points, not a parse failure of its page.
        {ChatReply::Redirect(302, "https://elsewhere.example/v1"),
         QStringLiteral("ChatGPT API 処理でエラーが発生しました。 HTTP/1.1 302 Found (Location: "
                        "https://elsewhere.example/v1)"),
         QStringLiteral("ChatGPT API 処理でエラーが発生しました。\r\nHTTP/1.1 302 Found")},
    };
    for (const Case& c : cases) {
        // The input and the count are set anew, so that a case does not depend on what the one
        // before it left.
        WriteFile(QStringLiteral("output/text.txt"), kInput);
        step.advancesPosted = 0;
        chat.Answer(c.reply);
        EXPECT_EQ(BridgeFailure(), c.failure);
        EXPECT_TRUE(QFile::exists(InputPath())) << c.failure.toStdString();
        EXPECT_EQ(window.memo10.last(), QStringLiteral("フェンドレル失敗: ") + c.failure);
        // A negative index means that there is no such token: a reply without an answer is not
        // stored, even when its JSON could be read.
        EXPECT_LT(FindTokenLine(*tokens.FTokens, QStringLiteral("tok_ChatGPT_Response")), 0);
        EXPECT_TRUE(window.memo2.startsWith(c.memo2Start)) << window.memo2.toStdString();
        ExpectResetOnce();
    }
}

// A JSON null as content counts as an answer with the text "null". The review therefore succeeds
// and deletes the input.
TEST_F(ComplianceReviewTest, NullContentIsTheAnswerNull) {
    chat.Answer(ChatReply::NullContent());
    EXPECT_EQ(BridgeFailure(), QStringLiteral("(answered)"));
    EXPECT_EQ(window.memo2, QStringLiteral("null"));
    EXPECT_EQ(tokens.GetToken(QStringLiteral("tok_ChatGPT_Response_content")), QStringLiteral("null"));
    EXPECT_FALSE(QFile::exists(InputPath()));
}

TEST_F(ComplianceReviewTest, AReplyThatNeverComesTimesOutAndTheNextReviewWorks) {
    // Short enough for the test to wait out, and still enough for the second review, whose reply
    // comes at once.
    settings.responseTimeoutMs = 500;
    chat.Answer(ChatReply::NeverAnswer());
    const QString failure = BridgeFailure();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("ChatGPT API 処理でエラーが発生しました。 Timeout")))
        << failure.toStdString();
    EXPECT_TRUE(QFile::exists(InputPath()));
    ExpectResetOnce();

    // The input is still there after the time-out, so the same review can simply be started again.
    step.advancesPosted = 0;
    Review().BtnRecv1Click();
    EXPECT_EQ(window.memo10.last(), kDone);
    EXPECT_FALSE(QFile::exists(InputPath()));
    // Two reviews went through the same client, but its headers were set once; the time-out did
    // not make it set them again.
    EXPECT_EQ(Client().FChatHeadersSet, 1);
    ExpectResetOnce();
}

TEST_F(ComplianceReviewTest, AnEndRequestEndsATricklingReplyAtOnce) {
    // A minute, so that the time-out cannot be what ends the call within the first few bytes.
    settings.responseTimeoutMs = 60000;
    testsupport::HttpReply trickle = ChatReply::Content(QStringLiteral("遅い"));
    trickle.trickleMs = 1000; // one byte a second
    chat.Answer(trickle);
    // The end is asked once the reply has begun to trickle.
    cancelled = [this] { return chat.BodyBytesSent() >= 2; };
    const QString failure = BridgeFailure();
    EXPECT_EQ(failure,
              QStringLiteral("ChatGPT API 処理でエラーが発生しました。 cancelled, the program is closing"));
    EXPECT_EQ(window.memo10.last(), QStringLiteral("フェンドレル失敗: ") + failure);
    EXPECT_TRUE(
        window.log.contains(QStringLiteral("CallChatGPTForFendrel:Error cancelled, the program is closing")));
    EXPECT_TRUE(QFile::exists(InputPath()));
    // The server notices the broken connection on its own thread, so the test waits for that
    // before it reads how much was sent.
    ASSERT_TRUE(chat.WaitForReplyEnds(1));
    EXPECT_FALSE(chat.RepliesSentWhole()[0]);
    // The call ended soon after: the reply alone would take minutes, most of it was never sent.
    EXPECT_LT(chat.BodyBytesSent(), trickle.body.size() / 2);
    ExpectResetOnce();
}

TEST_F(ComplianceReviewTest, AReplyOverTheCapIsRefusedBeforeItIsHeld) {
    // The reply below has 16 MiB of content, 256 times this cap of 65536 bytes.
    settings.maxReplyBytes = 64 * 1024;
    // An announced length can be refused from the header. Without one the client has to count
    // while it receives, so both ways need a test.
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "Content-Length" : "until the connection ends");
        WriteFile(QStringLiteral("output/text.txt"), kInput);
        step.advancesPosted = 0;
        testsupport::HttpReply huge = ChatReply::Content(QString(16 << 20, u'a'));
        huge.closeDelimited = !announced;
        chat.Answer(huge);
        EXPECT_EQ(
            BridgeFailure(),
            QStringLiteral("ChatGPT API 処理でエラーが発生しました。 response body larger than 65536 bytes"));
        EXPECT_TRUE(QFile::exists(InputPath()));
        // The server counts ended replies over the whole test, so the second pass waits for two.
        ASSERT_TRUE(chat.WaitForReplyEnds(announced ? 1 : 2));
        EXPECT_FALSE(chat.RepliesSentWhole().back()); // the client left before the end
        ExpectResetOnce();
    }
}

TEST_F(ComplianceReviewTest, TheKeyIsNotSentOverPlainHttpToAnotherHost) {
    settings.baseUrl = QStringLiteral("http://192.0.2.1:9");
    // A connection tried would wait out a connect time-out of a minute.
    settings.connectTimeoutMs = 60000;
    // Both time-outs are longer than the 30 seconds allowed below, so a call that waited for the
    // network would fail the check on the clock.
    settings.responseTimeoutMs = 120000;
    const QString refused = QStringLiteral("refused to send a key over plain http to 192.0.2.1: use https "
                                           "(plain http only to a loopback address)");
    QElapsedTimer clock;
    clock.start();
    const QString failure = BridgeFailure();
    EXPECT_LT(clock.elapsed(), 30000); // no connection was tried
    EXPECT_EQ(failure, QStringLiteral("ChatGPT API 処理でエラーが発生しました。 ") + refused);
    EXPECT_EQ(window.memo10.last(), QStringLiteral("フェンドレル失敗: ") + failure);
    EXPECT_TRUE(window.log.contains(QStringLiteral("CallChatGPTForFendrel:Error ") + refused));
    EXPECT_TRUE(QFile::exists(InputPath()));
    // The fake server got nothing either, so the refused call was not sent to another address
    // instead.
    EXPECT_TRUE(chat.Requests().empty());
    ExpectKeyNowhere();
}

// The missing file is noticed before the review starts: both memos keep their text and the
// progress is only set to 0. The step is still released, since a script waiting on it would
// otherwise hang.
TEST_F(ComplianceReviewTest, MissingInputShowsTheMessageAndReleasesTheStep) {
    QFile::remove(InputPath());
    window.memo10 = QStringList{QStringLiteral("earlier")};
    EXPECT_EQ(BridgeFailure(), QStringLiteral("review input not found: ") + InputPath());
    EXPECT_EQ(window.dialogs, QStringList{QStringLiteral("URLを入力しブラウザにページを表示してください。")});
    EXPECT_EQ(step.advancesPosted, 1);
    EXPECT_FALSE(step.stepWaiting);
    EXPECT_EQ(window.progressSteps, QList<int>{0});
    EXPECT_EQ(window.memo10, QStringList{QStringLiteral("earlier")});
    EXPECT_EQ(window.memo2, QStringLiteral("page text"));
    EXPECT_TRUE(chat.Requests().empty());
}

// Declining is not a failure, so the bridge call returns without throwing. No copy is made, and
// the step advances all the same.
TEST_F(ComplianceReviewTest, DeclinedReviewTouchesNothingAndLetsTheScriptGoOn) {
    window.confirm = false;
    EXPECT_EQ(BridgeFailure(), QStringLiteral("(answered)"));
    EXPECT_EQ(step.advancesPosted, 1);
    EXPECT_FALSE(step.stepWaiting);
    EXPECT_TRUE(QFile::exists(InputPath()));
    EXPECT_EQ(Files(QStringLiteral("output"), QStringLiteral("*")), QStringList{QStringLiteral("text.txt")});
    EXPECT_TRUE(window.memo10.isEmpty());
    EXPECT_TRUE(chat.Requests().empty());
}

TEST_F(ComplianceReviewTest, ThePromptIsReadFromTheProgramFolderOnly) {
    // The test runs in another folder; a prompt there must not count.
    QFile::remove(folder + QStringLiteral("prompt1.txt"));
    EXPECT_EQ(BridgeFailure(), QStringLiteral("prompt file not found"));
    EXPECT_TRUE(QFile::exists(InputPath()));
    EXPECT_EQ(Files(QStringLiteral("output"), QStringLiteral("result_*")), QStringList());
    // The copy of the input is made before the prompt is read, so it exists although the review
    // failed; the result file does not.
    EXPECT_EQ(Files(QStringLiteral("output"), QStringLiteral("text_*")).size(), 1);
    EXPECT_TRUE(chat.Requests().empty());
    // Called directly, the runner reports the failure as JSON and does not throw. An empty prompt
    // name stands for "prompt1.txt", as the answer shows.
    EXPECT_EQ(
        Review().RunFendrelFile(InputPath(), folder + QStringLiteral("r.txt"), QString()),
        QStringLiteral("{\"ok\":false,\"error\":\"prompt file not found\",\"prompt\":\"prompt1.txt\"}"));
}

TEST_F(ComplianceReviewTest, AnInputThatVanishesBeforeTheCopyFailsAfterTheReset) {
    // The hook runs while the review lets events be handled. It removes the file when the memo
    // holds exactly the first progress line, which is after the check that the file exists and
    // before it is copied.
    window.onPump = [this] {
        if (window.memo10 == QStringList{QStringLiteral("ChatGPT準備")})
            QFile::remove(InputPath());
    };
    // The exception leaves the click handler, but the reset has to happen first, or the button
    // would stay disabled and the step would wait for ever.
    EXPECT_THROW(Review().BtnRecv1Click(), plat::FileOpenError);
    EXPECT_EQ(window.memo10, QStringList{QStringLiteral("ChatGPT準備")});
    ExpectResetOnce();
    EXPECT_TRUE(chat.Requests().empty());
}

TEST_F(ComplianceReviewTest, AChatLogThatCannotBeWrittenFailsTheReviewButKeepsTheTokens) {
    // The chat log folder is gone: the review names the file it could not create.
    ASSERT_TRUE(QDir(folder + QStringLiteral("log_chatgpt")).removeRecursively());
    const QString failure = BridgeFailure();
    EXPECT_TRUE(
        failure.startsWith(QStringLiteral("ChatGPT API 処理でエラーが発生しました。 Cannot create file \"") +
                           folder + QStringLiteral("log_chatgpt/Fendrel_ChatGPT_")))
        << failure.toStdString();
    // The tokens are stored before the log is written, so the answer can still be read from them
    // although the review counts as failed.
    EXPECT_FALSE(tokens.GetToken(QStringLiteral("tok_ChatGPT_Response_content")).isEmpty());
    EXPECT_TRUE(QFile::exists(InputPath()));
}

class FileRunnerTest : public ReviewFixture {};

// The arguments are checked in order: with both paths empty the answer names path1. A folder does
// not count as an input file, and a file of blanks counts as empty. None of these cases reaches
// the server, the memo or the output file.
TEST_F(FileRunnerTest, AnswersForBadArguments) {
    WriteFile(QStringLiteral("blank.txt"), QStringLiteral(" \t\r\n "));
    const QString out = folder + QStringLiteral("out.txt");
    struct Case {
        QString path1, path2, answer;
    };
    const Case cases[] = {
        {QString(), QString(), QStringLiteral("{\"ok\":false,\"error\":\"empty path1\"}")},
        {QStringLiteral("x"), QString(), QStringLiteral("{\"ok\":false,\"error\":\"empty path2\"}")},
        {folder + QStringLiteral("output"), out,
         QStringLiteral("{\"ok\":false,\"error\":\"input file not found\",\"path1\":") +
             JsonQuote(folder + QStringLiteral("output")) + QLatin1Char('}')},
        {folder + QStringLiteral("blank.txt"), out,
         QStringLiteral("{\"ok\":false,\"error\":\"empty input text\"}")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Review().RunFendrelFile(c.path1, c.path2, QStringLiteral("prompt1.txt")), c.answer);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(window.memo2, QStringLiteral("page text"));
    EXPECT_TRUE(chat.Requests().empty());
}

TEST_F(FileRunnerTest, ResultKeepsItsLineBreaksAndMemo2ShowsCrLf) {
    // One lone CR, one CR LF and one lone LF. The file keeps the three as they came, and the memo
    // shows each as a single CR LF.
    chat.Answer(ChatReply::Content(QStringLiteral("a\rb\r\nc\nd")));
    WriteFile(QStringLiteral("in.txt"), QStringLiteral("本文"));
    const QString out = folder + QStringLiteral("out.txt");
    EXPECT_EQ(Review().RunFendrelFile(folder + QStringLiteral("in.txt"), out, QString()),
              QStringLiteral("{\"ok\":true,\"path2\":") + JsonQuote(out) +
                  QStringLiteral(",\"message\":\"fendrel completed\"}"));
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // "\xBFa" would be read as a single number.
    EXPECT_EQ(FileBytes(out), "\xEF\xBB\xBF"
                              "a\rb\r\nc\nd");
    EXPECT_EQ(window.memo2, QStringLiteral("a\r\nb\r\nc\r\nd"));
}

// The folder "missing" does not exist. The answer has arrived by then, but without a result file
// the run must not report ok.
TEST_F(FileRunnerTest, AResultThatCannotBeWrittenIsAFailure) {
    WriteFile(QStringLiteral("in.txt"), QStringLiteral("本文"));
    const QString out = folder + QStringLiteral("missing/out.txt");
    EXPECT_EQ(Review().RunFendrelFile(folder + QStringLiteral("in.txt"), out, QString()),
              QStringLiteral("{\"ok\":false,\"error\":\"result file not written\",\"path2\":") +
                  JsonQuote(out) + QLatin1Char('}'));
}

// Calls the request step directly with a prompt and a text, without input, copy or result files.
class ReviewRequestTest : public ReviewFixture {
  protected:
    FendrelOutcome Call(const QString& prompt, const QString& text) {
        return Review().CallChatGPTForFendrel(prompt, text);
    }
};

// The key stays blank throughout. The first call has three faults and reports the prompt, the
// second has two and reports the text, and the third reports the key. Text of nothing but white
// space counts as empty.
TEST_F(ReviewRequestTest, GuardsInOrderSendNothing) {
    apiKey = QStringLiteral(" \t ");
    EXPECT_EQ(Call(QStringLiteral(" \r\n"), QString()).text, QStringLiteral("プロンプトが空です。"));
    EXPECT_EQ(Call(QStringLiteral("p"), QStringLiteral("\n")).text,
              QStringLiteral("チェック対象テキストが空です。"));
    const FendrelOutcome noKey = Call(QStringLiteral("p"), QStringLiteral("t"));
    EXPECT_EQ(noKey.text, QStringLiteral("ChatGPT APIキーが設定されていません。"));
    EXPECT_FALSE(noKey.ok());
    EXPECT_EQ(window.log, QStringList(3, QStringLiteral("CallChatGPTForFendrel:Start")));
    // The guards return before the client is prepared, so no header was set for a blank key.
    EXPECT_EQ(Client().FChatHeadersSet, 0);
    EXPECT_TRUE(chat.Requests().empty());
}

TEST_F(ReviewRequestTest, ModelDefaultsOnlyWhenBlank) {
    const auto sentModel = [this](std::size_t i) {
        const QByteArray body = chat.Requests().at(i).body;
        // Skips the 10 characters of {"model":" and takes what stands before the messages, so
        // spaces in the name are seen too.
        return body.mid(10, body.indexOf("\",\"messages\"") - 10);
    };
    model = QStringLiteral("  ");
    Call(QStringLiteral("p"), QStringLiteral("t"));
    // Dropping the review makes the next Review() build one that sees the changed model.
    review.reset();
    model = QStringLiteral(" gpt-4o ");
    Call(QStringLiteral("p"), QStringLiteral("t"));
    ASSERT_EQ(chat.Requests().size(), 2u);
    EXPECT_EQ(sentModel(0), "gpt-4o-mini");
    // A name that is not blank is sent with its spaces; trimming serves only to decide whether it
    // is blank.
    EXPECT_EQ(sentModel(1), " gpt-4o ");
    // The length is counted in UTF-16 units of the text, so it is smaller than the number of bytes
    // sent once the body holds Japanese.
    EXPECT_EQ(window.log.at(1), QStringLiteral("CallChatGPTForFendrel: request length=") +
                                    QString::number(QString::fromUtf8(chat.Requests()[0].body).size()));
}

// An empty answer is a success. Its token is removed rather than left at "old", so a later reader
// cannot take an earlier answer for this one. The log is still written.
TEST_F(ReviewRequestTest, AnEmptyAnswerRemovesTheContentToken) {
    chat.Answer(ChatReply::Content(QString()));
    tokens.FTokens->append(QStringLiteral("tok_ChatGPT_Response_content=old"));
    const FendrelOutcome outcome = Call(QStringLiteral("p"), QStringLiteral("t"));
    EXPECT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.text.isEmpty());
    EXPECT_LT(FindTokenLine(*tokens.FTokens, QStringLiteral("tok_ChatGPT_Response_content")), 0);
    EXPECT_EQ(Files(QStringLiteral("log_chatgpt"), QStringLiteral("Fendrel_ChatGPT_*")).size(), 1);
}

class PlainHttpReviewTest : public ReviewFixture {
  protected:
    // Starts the fake server without TLS, so the client's base address is plain http.
    PlainHttpReviewTest() : ReviewFixture(testsupport::FakeChatServer::Http) {}
};

// The counterpart of the refused key above: a loopback host may be called over plain http, and the
// whole review then runs as usual.
TEST_F(PlainHttpReviewTest, ALocalServerOverHttpServesTheReview) {
    WriteFile(QStringLiteral("output/text.txt"), kInput);
    chat.Answer(ChatReply::Content(QStringLiteral("ローカル")));
    Review().BtnRecv1Click();
    EXPECT_EQ(window.memo2, QStringLiteral("ローカル"));
    EXPECT_EQ(window.memo10.last(), kDone);
}

} // namespace
