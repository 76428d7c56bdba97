// The SQL engine's chat call against the fake chat-completion service.
#include "platform/json/Json.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/scripts/SqlEngineFixture.h"

#include <gtest/gtest.h>

using testsupport::ChatReply;
using testsupport::ContentReply;
using testsupport::HeaderValues;

namespace {

const QString kStart = QStringLiteral("ChatGPT1:Start");

class SqlChatCallTest : public testsupport::SqlChatFixture {
  protected:
    // The content of the one user message of request i.
    QString SentContent(std::size_t i) {
        // Requests count from zero in order of arrival. The two marker texts make a failed
        // comparison show what was wrong instead of reading past the end.
        const auto requests = chat.Requests();
        if (requests.size() <= i)
            return QStringLiteral("<no request>");
        const auto parsed = plat::json::ParseUtf8(requests[i].body);
        if (!parsed)
            return QStringLiteral("<not JSON>");
        // Expects a body with a non-empty "messages" array whose first entry has "content"; the
        // lookups are not checked.
        return parsed->find(u"messages")->at(0).find(u"content")->text();
    }
    // The host's log also receives the client's messages, which this filter leaves out.
    QStringList ChatLog() const { return host.log.filter(QStringLiteral("ChatGPT1:")); }
};

TEST_F(SqlChatCallTest, TheRequestIsTheRewrittenPromptAsOneUserMessage) {
    // Holds one sample of each rewrite: both kinds of line break, "||" for "#", "[[" and "]]" for
    // the angle brackets, and a quote, a backslash and a tab that need JSON escapes.
    const QString prompt = QStringLiteral("line1\r\nline2\nline3 ||x [[b]] \"q\" C:\\d\tend");
    EXPECT_EQ(chatCall.ChatGPT1(prompt), 0);
    const auto requests = chat.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/v1/chat/completions");
    // Compared byte for byte, so spacing and member order count too; the parsed content below
    // shows what the service reads from it.
    EXPECT_EQ(requests[0].body,
              "{\"model\": \"gpt-4o-mini\",\"messages\": [{\"role\": \"user\", \"content\": "
              "\"line1\\nline2\\nline3 #x <b> \\\"q\\\" C:\\\\d\\tend\"}]}");
    EXPECT_EQ(SentContent(0), QStringLiteral("line1\nline2\nline3 #x <b> \"q\" C:\\d\tend"));
    EXPECT_EQ(HeaderValues(requests[0].head, "Authorization"), QList<QByteArray>{"Bearer sk-sql-test-key"});
    EXPECT_EQ(HeaderValues(requests[0].head, "Content-Type"), QList<QByteArray>{"application/json"});
    // The log has the prompt after the rewrites but before JSON quoting: line breaks show as a
    // backslash and an "n", while quotes and the tab are bare.
    EXPECT_EQ(ChatLog(), QStringList({kStart, "ChatGPT1:SQL1=line1\\nline2\\nline3 #x <b> \"q\" C:\\d\tend",
                                      "ChatGPT1:1_2", "ChatGPT1:1_3"}));
}

TEST_F(SqlChatCallTest, EveryTopLevelMemberTheAnswerAndTheReplyBecomeTokens) {
    // Covers a string, an array, a number, a boolean, null and a repeated name. The array has no
    // plain text, so its token is set to an empty value.
    const QByteArray body =
        "{\"id\":\"cmpl-7\",\"choices\":[{\"message\":{\"role\":\"assistant\",\"content\":"
        "\"# Title\\n<b>x</b>\\r\\nend\"}}],\"n\":1.50,\"ok\":true,\"none\":null,"
        "\"content\":\"top\",\"n\":2}\n";
    chat.Answer(ContentReply("application/json", body));
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    // Only the line feed at the very end changes here; the others in the reply are already written
    // as JSON escapes.
    const QString whole = QString::fromUtf8(body).replace("\n", "\\n");
    // In the reply's order; "n" twice, the later value winning; the answer replaces the
    // member "content".
    EXPECT_EQ(Lines(), QStringList({"tok_ChatGPT_Response_id=cmpl-7",
                                    "tok_ChatGPT_Response_choices=", "tok_ChatGPT_Response_n=2",
                                    "tok_ChatGPT_Response_ok=true", "tok_ChatGPT_Response_none=null",
                                    "tok_ChatGPT_Response_content=|| Title\\n[[b]]x[[/b]]\r\\nend",
                                    "tok_ChatGPT_Response=" + whole}));
    // The file name comes from the reply's id, and the saved text is the rewritten reply, equal to
    // the last token.
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0].first, "ChatGPT_cmpl-7");
    EXPECT_EQ(host.saved[0].second, whole);
}

TEST_F(SqlChatCallTest, EmptyMemberTokensComeAndGoOverCalls) {
    // The default reply has "choices" and "usage" members whose tokens get empty values. Setting
    // an absent token to empty adds it, and setting it again removes it, so both are there after
    // calls 1 and 3 but gone after call 2.
    for (int call = 1; call <= 3; ++call) {
        EXPECT_EQ(chatCall.ChatGPT1(QStringLiteral("call %1").arg(call)), 0);
        const bool odd = call % 2 == 1;
        EXPECT_EQ(HasToken("tok_ChatGPT_Response_choices"), odd) << call;
        EXPECT_EQ(HasToken("tok_ChatGPT_Response_usage"), odd) << call;
        EXPECT_EQ(tokens.GetToken("tok_ChatGPT_Response_content"),
                  QString::fromUtf8("問題は見つかりませんでした。"));
    }
    // The headers were set by the first call and reused; one authorization line each time.
    EXPECT_EQ(client.FChatHeadersSet, 1);
    const auto requests = chat.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // "call 1" and "call 3" are equally long, so a content length in the head does not differ.
    EXPECT_EQ(requests[2].head, requests[0].head);
    EXPECT_EQ(HeaderValues(requests[2].head, "Authorization").size(), 1);
}

TEST_F(SqlChatCallTest, AnErrorStatusIsLoggedAndChangesNothing) {
    // Set beforehand to show that an error status neither overwrites nor clears an earlier reply.
    tokens.SetToken("tok_ChatGPT_Response", "earlier");
    // The service's message repeats the key, which gives the last check of this test something to
    // find.
    chat.Answer(ChatReply::Error(401, "Incorrect API key provided: sk-sql-test-key"));
    EXPECT_EQ(chatCall.ChatGPT1("a\nb"), 0);
    EXPECT_EQ(Lines(), QStringList{"tok_ChatGPT_Response=earlier"});
    EXPECT_TRUE(host.saved.empty());
    const QStringList log = ChatLog();
    ASSERT_GE(log.size(), 2);
    // The error body is not shown after "Res="; the second line has the status and the rewritten
    // prompt.
    EXPECT_EQ(log.mid(log.size() - 2),
              QStringList({"ChatGPT1:Error0 Res=", "ChatGPT1:Error0 HTTP/1.1 401 Unauthorized SQL=a\\nb"}));
    // The client reports the service's message, as it does for the review, without the key.
    EXPECT_TRUE(
        host.log.join("\n").contains("PostChatCompletion: HTTP/1.1 401 Unauthorized: Incorrect API key"));
    EXPECT_FALSE(host.log.join("\n").contains(apiKey));
}

TEST_F(SqlChatCallTest, ASilentServiceRunsIntoTheResponseTimeout) {
    ChatSettings settings = testsupport::FakeChatSettings(chat);
    // A separate client with a short limit keeps the test quick. It shares tokens, host and model
    // with the fixture, so the usual checks still apply.
    settings.responseTimeoutMs = 300;
    ChatCompletionClient quickClient(settings, apiKey, {});
    SqlChatCall quickCall(quickClient, tokens, host, model);
    chat.Answer(ChatReply::NeverAnswer());
    EXPECT_EQ(quickCall.ChatGPT1("p"), 0);
    const QStringList log = ChatLog();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.at(log.size() - 2), "ChatGPT1:Error0 Res=");
    // Only the two ends of the line are compared, leaving the wording of the timeout open.
    EXPECT_TRUE(log.last().startsWith("ChatGPT1:Error0 ")) << log.last().toStdString();
    EXPECT_TRUE(log.last().endsWith(" SQL=p"));
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(SqlChatCallTest, RepliesWithoutAnAnswer) {
    tokens.SetToken("tok_ChatGPT_Response_content", "kept");
    // Queued replies are used up one per call, in this order.
    chat.Answer(ChatReply::NotJson("<html>bad</html>"));
    chat.Answer(ChatReply::EmptyChoices());
    chat.Answer(ChatReply::NullContent());
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    // The first four lines, logged before the reply was handled, are skipped.
    EXPECT_EQ(ChatLog().mid(4), QStringList({"ChatGPT1:Error0 Res=<html>bad</html>",
                                             "ChatGPT1:Error0 the chat reply is not a JSON object SQL=p"}));
    EXPECT_EQ(Lines(), QStringList{"tok_ChatGPT_Response_content=kept"});

    host.log.clear();
    // An empty "choices" fails only after the member tokens are set and before saving, so the id
    // is new but nothing is saved.
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    // The member tokens are set; the answer keeps its earlier value.
    EXPECT_EQ(tokens.GetToken("tok_ChatGPT_Response_id"), "chatcmpl-test0001");
    EXPECT_EQ(tokens.GetToken("tok_ChatGPT_Response_content"), "kept");
    EXPECT_EQ(ChatLog().last(), "ChatGPT1:Error0 the chat reply has no choices[0].message.content SQL=p");
    EXPECT_TRUE(host.saved.empty());

    // A null content counts as an answer: it is stored as the text "null", and the reply is saved.
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    EXPECT_EQ(tokens.GetToken("tok_ChatGPT_Response_content"), "null");
    EXPECT_EQ(host.saved.size(), 1u);
}

TEST_F(SqlChatCallTest, TheSavedReplysNameKeepsToSafeCharacters) {
    // Slashes and the blank become "_" while dots stay: "../../x/y z" gives ".._.._x_y_z".
    chat.Answer(ContentReply("application/json", "{\"id\":\"../../x/y z\",\"choices\":[{\"message\":"
                                                 "{\"content\":\"a\"}}]}"));
    chat.Answer(ContentReply("application/json", "{\"choices\":[{\"message\":{\"content\":\"b\"}}]}"));
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    // Drops the id left by the first reply. The queue is empty by now, so the next call gets the
    // default reply with an id of its own.
    Lines().clear();
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    ASSERT_EQ(host.saved.size(), 3u);
    EXPECT_EQ(host.saved[0].first, "ChatGPT_.._.._x_y_z");
    // A reply without an id takes the token's earlier value, or none.
    EXPECT_EQ(host.saved[1].first, "ChatGPT_.._.._x_y_z");
    EXPECT_EQ(host.saved[2].first, "ChatGPT_chatcmpl-test0001");
}

TEST_F(SqlChatCallTest, AFailedSaveKeepsTheTokens) {
    // Saving is the last step, so its failure comes after all the tokens are set. It is logged
    // with the prompt, and the call still returns 0.
    host.failSave = true;
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    EXPECT_TRUE(HasToken("tok_ChatGPT_Response_id"));
    EXPECT_TRUE(HasToken("tok_ChatGPT_Response_content"));
    EXPECT_TRUE(HasToken("tok_ChatGPT_Response"));
    EXPECT_EQ(ChatLog().last(), "ChatGPT1:Error0 Cannot create file \"x\". disk full SQL=p");
}

TEST_F(SqlChatCallTest, TheModelIsSentAsItIsSetQuotedAsJson) {
    // The call object was built earlier and still sends the new value, so the model is read at
    // each call. An empty one is sent as an empty string, not left out.
    model = QString();
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    model = QStringLiteral("my \"model\"");
    EXPECT_EQ(chatCall.ChatGPT1("p"), 0);
    const auto requests = chat.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].body.startsWith("{\"model\": \"\",\"messages\""));
    EXPECT_TRUE(requests[1].body.startsWith("{\"model\": \"my \\\"model\\\"\",\"messages\""));
}

} // namespace
