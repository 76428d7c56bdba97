/*
 * Follows the text of a PDF from the viewer's reply to the answer built from it. A
 * Runtime.evaluate reply nests the viewer's own object two results deep; it is unwrapped into a
 * flat JSON answer, or replaced by an error answer that names the missing step. Such an answer is
 * then read to get either the text to save or a failure answer. The evaluation request and the log
 * form, which leaves the document text out, are checked as well.
 */
#include "review/PdfTextAnswers.h"
#include "review/PdfViewerScripts.h"

#include <gtest/gtest.h>

namespace {

// Wraps a value the way a Runtime.evaluate reply does. valueJson goes in unescaped, so it must be
// a complete JSON value; the declared type is object whatever is passed.
QString evalReply(const QString& valueJson) {
    return QStringLiteral("{\"id\":9,\"result\":{\"result\":{\"type\":\"object\",\"value\":") + valueJson +
           QStringLiteral("}},\"sessionId\":\"VS\"}");
}

} // namespace

TEST(PdfAnswersTest, FixedForms) {
    EXPECT_EQ(PdfErrorAnswer(QStringLiteral("attach failed")),
              QStringLiteral("{\"ok\":false,\"error\":\"attach failed\"}"));
    // The optional name and value add a member after error. The backslash and the quote in the
    // value are escaped, which keeps the answer valid JSON.
    EXPECT_EQ(PdfErrorAnswer(QStringLiteral("GetPDFText failed"), QStringLiteral("path"),
                             QStringLiteral("C:\\a\"b")),
              QStringLiteral("{\"ok\":false,\"error\":\"GetPDFText failed\",\"path\":\"C:\\\\a\\\"b\"}"));
    EXPECT_EQ(PdfSavedAnswer(QStringLiteral("/o/t.txt"), 63),
              QStringLiteral("{\"ok\":true,\"path\":\"/o/t.txt\",\"textLen\":63}"));
    EXPECT_EQ(PdfOpenedAnswer(QStringLiteral("file:///a%23.pdf"), QStringLiteral("S1")),
              QStringLiteral("{\"ok\":true,\"url\":\"file:///a%23.pdf\",\"sessionId\":\"S1\"}"));
}

TEST(PdfTextAnswerFromEvalReplyTest, TheViewerResultWrittenInAscii) {
    const QString value = QStringLiteral("{\"ok\":true,\"textLen\":9,\"text\":\"日本 "
                                         "#%/\\n\\\"x\",\"replyType\":\"r\",\"messageId\":\"m_4\"}");
    EXPECT_EQ(PdfTextAnswerFromEvalReply(evalReply(value)),
              QStringLiteral(
                  "{\"ok\":true,\"textLen\":9,\"text\":\"\\u65E5\\u672C #%\\/\\n\\\"x\",\"replyType\":\"r\","
                  "\"messageId\":\"m_4\"}"));
    // An error result, members in its own order.
    EXPECT_EQ(PdfTextAnswerFromEvalReply(
                  evalReply(QStringLiteral("{\"ok\":false,\"error\":\"pdf-viewer not found\"}"))),
              QStringLiteral("{\"ok\":false,\"error\":\"pdf-viewer not found\"}"));
}

TEST(PdfTextAnswerFromEvalReplyTest, EachMissingStepHasItsAnswer) {
    struct Case {
        const char* reply;
        const char* error;
    };
    // The steps are checked from the outside in. A reply with an error, be it a string or an
    // object, has no result and so stops at the second step. A string value is refused like a
    // missing one, because the viewer answers with an object.
    const Case cases[] = {
        {"not json", "invalid cdp json"},
        {"[]", "invalid cdp json"},
        {R"({"error":"timeout"})", "cdp result missing"},
        {R"({"id":9,"error":{"code":-32602,"message":"x"}})", "cdp result missing"},
        {R"({"id":9,"result":{"exceptionDetails":{}}})", "eval result missing"},
        {R"({"id":9,"result":{"result":{"type":"string","value":"x"}}})", "eval value missing"},
        {R"({"id":9,"result":{"result":{"type":"object"}}})", "eval value missing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfTextAnswerFromEvalReply(QString::fromLatin1(c.reply)),
                  PdfErrorAnswer(QString::fromLatin1(c.error)))
            << c.reply;
}

TEST(ReadPdfTextAnswerTest, OnlyASuccessGivesText) {
    const QString path = QStringLiteral("/o/t.txt");
    // An empty failureAnswer is the sign of success; text then holds the decoded text, with a real
    // line feed.
    PdfTextToSave ok =
        ReadPdfTextAnswer(QStringLiteral("{\"ok\":true,\"textLen\":3,\"text\":\"A\\nB\"}"), path);
    EXPECT_TRUE(ok.failureAnswer.isEmpty());
    EXPECT_EQ(ok.text, QStringLiteral("A\nB"));
    // "ok" as the string "True" counts; a missing or false "ok" does not.
    EXPECT_TRUE(
        ReadPdfTextAnswer(QStringLiteral("{\"ok\":\"True\",\"text\":\"x\"}"), path).failureAnswer.isEmpty());
    // The viewer's own error is not passed on: a missing ok and a false ok both end in this answer
    // with the target path.
    const QString failed = PdfErrorAnswer(QStringLiteral("GetPDFText failed"), QStringLiteral("path"), path);
    EXPECT_EQ(ReadPdfTextAnswer(QStringLiteral("{\"text\":\"x\"}"), path).failureAnswer, failed);
    EXPECT_EQ(ReadPdfTextAnswer(QStringLiteral("{\"ok\":false,\"error\":\"pdf-viewer not found\"}"), path)
                  .failureAnswer,
              failed);
    // Unreadable JSON gets its own error, and that answer carries no path.
    EXPECT_EQ(ReadPdfTextAnswer(QStringLiteral("nope"), path).failureAnswer,
              PdfErrorAnswer(QStringLiteral("invalid GetPDFText json")));
}

TEST(ViewerReplyTest, TextPresenceAndTheLogForm) {
    const QString withText =
        evalReply(QStringLiteral("{\"ok\":true,\"textLen\":12,\"text\":\"secret "
                                 "words\",\"replyType\":\"getSelectedTextReply\",\"messageId\":\"m\"}"));
    EXPECT_FALSE(ViewerReplyWithoutText(withText));
    const QString logged = EvalReplyForLog(withText);
    EXPECT_FALSE(logged.contains(QStringLiteral("secret")));
    // Just the text member is taken out of the viewer's object. textLen stays, so the log still
    // tells how much text came; the id and session around the object are dropped.
    EXPECT_EQ(logged, QStringLiteral(
                          "viewer result {\"ok\":true,\"textLen\":12,\"replyType\":\"getSelectedTextReply\","
                          "\"messageId\":\"m\"} (text not logged)"));

    const QString empty = evalReply(QStringLiteral("{\"ok\":false,\"textLen\":0,\"text\":\"\"}"));
    EXPECT_TRUE(ViewerReplyWithoutText(empty));
    // Replies without a viewer text are logged as they came.
    for (const QString& reply :
         {QStringLiteral("{\"error\":\"timeout\"}"),
          evalReply(QStringLiteral("{\"ok\":false,\"error\":\"plugin not found\"}"))}) {
        // A reply with no text member at all does not count as one with empty text, so the result
        // is false here but true for the empty text above.
        EXPECT_FALSE(ViewerReplyWithoutText(reply));
        EXPECT_EQ(EvalReplyForLog(reply), reply);
    }
}

TEST(ViewerEvalRequestTest, ExactText) {
    // returnByValue brings the result back as JSON instead of a handle to an object, and the reply
    // readers need that value. awaitPromise delays the reply until a promise returned by the
    // expression has settled.
    EXPECT_EQ(
        ViewerEvalRequest(11, QStringLiteral("VS"), QStringLiteral("f(\"x\")")),
        QStringLiteral(
            "{\"id\":11,\"sessionId\":\"VS\",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":"
            "\"f(\\\"x\\\")\",\"returnByValue\":true,\"awaitPromise\":true}}"));
    EXPECT_EQ(EvalReplyString(QStringLiteral(
                  "{\"id\":1,\"result\":{\"result\":{\"type\":\"string\",\"value\":\"success\"}}}")),
              QStringLiteral("success"));
    EXPECT_EQ(EvalReplyString(QStringLiteral("{\"error\":\"timeout\"}")), QString());
}
