// The pieces every chat call shares where the callers used to have forms of their own: the
// answer's path, the status reason, the error message, key masking and the requests' quoting.
#include "chat/ChatReply.h"
#include "chat/ChatCompletionClient.h"
#include "chat/KeyMasking.h"
#include "platform/json/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(ChatContentTest, EachStepOfThePath) {
    const struct {
        const char* reply;
        ChatContentStep step;
        const char* text;
    } cases[] = {
        {"not json", ChatContentStep::NotAnObject, ""},
        {"[1]", ChatContentStep::NotAnObject, ""},
        {"{}", ChatContentStep::NoChoices, ""},
        {R"({"choices":{"message":{"content":"a"}}})", ChatContentStep::NoChoices, ""},
        {R"({"choices":[]})", ChatContentStep::NoChoices, ""},
        {R"({"choices":[1]})", ChatContentStep::FirstChoiceNotAnObject, ""},
        {R"({"choices":[{"text":"a"}]})", ChatContentStep::NoMessage, ""},
        {R"({"choices":[{"message":"x"}]})", ChatContentStep::NoMessage, ""},
        {R"({"choices":[{"message":{"Content":"x"}}]})", ChatContentStep::NoContent, ""},
        {R"({"choices":[{"message":{"content":"答え\n"}},{"message":{"content":"2"}}]})",
         ChatContentStep::Found, "答え\n"},
        {R"({"choices":[{"message":{"content":null}}]})", ChatContentStep::Found, "null"},
        {R"({"choices":[{"message":{"content":12.50}}]})", ChatContentStep::Found, "12.50"},
        {R"({"choices":[{"message":{"content":{"a":1}}}]})", ChatContentStep::Found, ""},
        {R"({"choices":[{"message":{"content":"first","content":"second"}}]})", ChatContentStep::Found,
         "first"},
    };
    for (const auto& c : cases) {
        const QString reply = QString::fromUtf8(c.reply);
        const ChatContent content = ReadChatContent(reply);
        EXPECT_EQ(content.step, c.step) << c.reply;
        EXPECT_EQ(content.found(), c.step == ChatContentStep::Found) << c.reply;
        EXPECT_EQ(content.text, QString::fromUtf8(c.text)) << c.reply;
        // The SQL engine's call reads the reply it has parsed already: the same outcome.
        if (const auto parsed = plat::json::Parse(reply)) {
            const ChatContent again = ReadChatContent(*parsed);
            EXPECT_EQ(again.step, content.step) << c.reply;
            EXPECT_EQ(again.text, content.text) << c.reply;
        }
    }
}

// The filings report cut the line at its second blank and the page generator split it at every
// blank and joined the rest again: the same text, also for the lines below.
TEST(ChatStatusReasonTest, EverythingAfterTheSecondBlank) {
    const std::pair<const char*, const char*> cases[] = {
        {"HTTP/1.1 401 Unauthorized", "Unauthorized"},
        {"HTTP/1.1 429 Too Many Requests", "Too Many Requests"},
        {"HTTP/1.1 503 Service  Unavailable ", "Service  Unavailable "},
        {"HTTP/1.1  500 X", "500 X"},
        {"HTTP/1.1 404 ", ""},
        {"HTTP/2 500", ""},
        {"HTTP/2", ""},
        {"", ""},
    };
    for (const auto& [line, reason] : cases)
        EXPECT_EQ(ChatStatusReason(QString::fromLatin1(line)), QString::fromLatin1(reason)) << line;
}

TEST(ChatErrorMessageTest, ServiceMessageOrTheBodysStart) {
    EXPECT_EQ(ChatErrorMessage(
                  R"({"error":{"message":"You exceeded your current quota","code":"insufficient_quota"}})"),
              QStringLiteral("You exceeded your current quota"));
    EXPECT_EQ(ChatErrorMessage(R"({"error":"model not loaded"})"), QStringLiteral("model not loaded"));
    EXPECT_EQ(ChatErrorMessage("<html>\r\n<body>502</body>\n</html>"),
              QStringLiteral("<html> <body>502</body> </html>"));
    EXPECT_EQ(ChatErrorMessage(QByteArray(1000, 'x')).size(), 300);
    EXPECT_TRUE(ChatErrorMessage("").isEmpty());
}

// The review masks its key trimmed; the filings window and the page generator mask each key as
// stored (the window also its percent-encoded form). Both go through WithoutSecret.
TEST(KeyMaskingTest, EveryOccurrenceOfTheFormGiven) {
    const struct {
        const char* text;
        const char* secret;
        const char* masked;
    } cases[] = {
        {"Bearer sk-1 and sk-1 again", "sk-1", "Bearer *** and *** again"},
        {"no key here", "sk-1", "no key here"},
        {"nothing to mask", "", "nothing to mask"},
        {"key: ' sk-1 '", " sk-1 ", "key: '***'"},
        {"key: 'sk-1'", " sk-1 ", "key: 'sk-1'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutSecret(QString::fromLatin1(c.text), QString::fromLatin1(c.secret)),
                  QString::fromLatin1(c.masked))
            << c.text;

    const ChatCompletionClient client(ChatSettings(), QStringLiteral(" sk-1 "), nullptr);
    EXPECT_EQ(client.WithoutKey(QStringLiteral("key: ' sk-1 '")), QStringLiteral("key: ' *** '"));
    EXPECT_EQ(client.WithoutKey(QStringLiteral("key: 'sk-1'")), QStringLiteral("key: '***'"));
    const ChatCompletionClient keyless(ChatSettings(), QStringLiteral("  "), nullptr);
    EXPECT_EQ(keyless.WithoutKey(QStringLiteral("a  b")), QStringLiteral("a  b"));
}

} // namespace
