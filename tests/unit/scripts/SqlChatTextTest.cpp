/*
 * Checks the text conversions around a chat call: rewriting prompts, answers and whole replies,
 * building the request body, and making an id fit for a file name. Where the result is JSON, it is
 * mostly parsed again, so the checks concern what a reader of the body receives.
 */
#include "scripts/SqlChatText.h"
#include "platform/json/Json.h"

#include <gtest/gtest.h>

namespace {

struct RewriteCase {
    const char* in;
    const char* out;
};

TEST(SqlChatText, PromptRewrites) {
    // Pairs are taken from the left: "|||" gives "#" and a single "|". A carriage return without a
    // line feed stays.
    for (const RewriteCase& c :
         {RewriteCase{"a\r\nb\nc", "a\\nb\\nc"}, RewriteCase{"a\rb", "a\rb"},
          RewriteCase{"||x [[b]]", "#x <b>"}, RewriteCase{"|||", "#|"}, RewriteCase{"[[[", "<["}}) {
        EXPECT_EQ(RewriteSqlChatPrompt(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(SqlChatText, AnswerRewritesAreUndoneByThePromptRewrites) {
    const QString answer = QStringLiteral("# Title\n<b>x</b>\r\nend");
    const QString stored = RewriteSqlChatAnswer(answer);
    EXPECT_EQ(stored, QStringLiteral("|| Title\\n[[b]]x[[/b]]\r\\nend"));
    // The markup comes back, but line feeds stay as a backslash and an "n", and the carriage
    // return is kept.
    EXPECT_EQ(RewriteSqlChatPrompt(stored), QStringLiteral("# Title\\n<b>x</b>\r\\nend"));
    EXPECT_EQ(RewriteSqlChatReply("{\"a\":\n1}\r\n"), "{\"a\":\\n1}\r\\n");
}

TEST(SqlChatText, RequestBodyLayoutAndEscapes) {
    EXPECT_EQ(SqlChatRequestBody("gpt-4o", "hi"),
              "{\"model\": \"gpt-4o\",\"messages\": [{\"role\": \"user\", \"content\": \"hi\"}]}");
    // A "\n" of the rewrites reaches the service as a line feed; a quote, any other
    // backslash and control characters stay characters of the text.
    const QString prompt = QStringLiteral("a\\nb \"q\" C:\\dir\tx\ry");
    const QString body = SqlChatRequestBody("m", prompt);
    const std::optional<plat::json::Value> parsed = plat::json::Parse(body);
    ASSERT_TRUE(parsed) << body.toStdString();
    const plat::json::Value* message = &parsed->find(u"messages")->at(0);
    EXPECT_EQ(message->find(u"content")->text(), QStringLiteral("a\nb \"q\" C:\\dir\tx\ry"));
    EXPECT_EQ(message->find(u"role")->text(), "user");
    // Exactly "model" and "messages", nothing more.
    EXPECT_EQ(parsed->members().size(), 2u);
}

TEST(SqlChatText, ModelIsQuotedAsJson) {
    // The quotes in this name must be escaped, or "temperature" would become a member of the
    // request.
    const QString body = SqlChatRequestBody("m\",\"temperature\":9,\"x\":\"", "p");
    const std::optional<plat::json::Value> parsed = plat::json::Parse(body);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->find(u"model")->text(), "m\",\"temperature\":9,\"x\":\"");
    EXPECT_EQ(parsed->find(u"temperature"), nullptr);
    EXPECT_TRUE(SqlChatRequestBody("", "p").startsWith("{\"model\": \"\","));
}

TEST(SqlChatText, LogIdsKeepSafeCharacters) {
    EXPECT_EQ(SafeChatLogId("chatcmpl-AbC_1.2"), "chatcmpl-AbC_1.2");
    EXPECT_EQ(SafeChatLogId("../../etc/x y"), ".._.._etc_x_y");
    // Each unsuitable character gives one "_": two letters outside ASCII and four signs make six.
    EXPECT_EQ(SafeChatLogId(QString::fromUtf8("日本\\:*?")), "______");
    // Longer ids are cut to 100 characters.
    EXPECT_EQ(SafeChatLogId(QString(300, u'a')).size(), 100);
    EXPECT_EQ(SafeChatLogId(""), "");
}

} // namespace
