// The fake chat-completion service that the chat clients' tests rely on.
#include "tests/support/FakeChatServer.h"
#include "platform/http/HttpClient.h"
#include "tests/support/HttpRequest.h"
#include "tests/support/LoopbackSocket.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::ChatReply;
using testsupport::FakeChatServer;

namespace {

// Sends one request the way a chat client would, with a bearer key and the server's own CA file,
// without which its https certificate could not be verified. For the plain http server that path
// is empty.
plat::http::Response PostTo(const FakeChatServer& chat, const QByteArray& body, int timeoutMs = 5000) {
    plat::http::Request request =
        testsupport::RequestFor(chat.baseUrl() + QStringLiteral("/v1/chat/completions"), timeoutMs);
    request.caFile = chat.caFile();
    request.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer k")));
    return plat::http::Post(request, body);
}

// Text that is not a JSON object gives an empty object, so the lookups in the tests fail an
// expectation instead of crashing.
QJsonObject Json(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

TEST(FakeChatServerTest, AnswersQueuedRepliesInOrderThenTheStandingOne) {
    FakeChatServer chat(FakeChatServer::Https);
    ASSERT_TRUE(chat.baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
    ASSERT_FALSE(chat.caFile().isEmpty());
    // Each request takes one reply from the queue, so the posts below must keep this order.
    chat.Answer(ChatReply::Content(QStringLiteral("日本語の回答")));
    chat.Answer(ChatReply::EmptyChoices());
    chat.Answer(ChatReply::NullContent());
    chat.Answer(ChatReply::NotJson("not json"));
    chat.Answer(ChatReply::Error(401, QStringLiteral("Incorrect API key provided")));

    // A missing step in this path gives an undefined value, not a null one. The isNull() check
    // below therefore holds only when the content is present and null.
    const auto content = [](const plat::http::Response& r) {
        return Json(
            r.body)[QStringLiteral("choices")][0][QStringLiteral("message")][QStringLiteral("content")];
    };
    const plat::http::Response normal = PostTo(chat, "{\"n\":1}");
    ASSERT_TRUE(normal.ok()) << normal.errorText.toStdString();
    EXPECT_EQ(content(normal).toString(), QStringLiteral("日本語の回答"));
    EXPECT_TRUE(Json(PostTo(chat, "{}").body)[QStringLiteral("choices")].toArray().isEmpty());
    EXPECT_TRUE(content(PostTo(chat, "{}")).isNull());
    EXPECT_EQ(PostTo(chat, "{}").body, "not json");
    const plat::http::Response refused = PostTo(chat, "{}");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(Json(refused.body)[QStringLiteral("error")][QStringLiteral("message")].toString(),
              QStringLiteral("Incorrect API key provided"));
    EXPECT_EQ(PostTo(chat, "{}").status, 200); // the standing normal reply

    const auto requests = chat.Requests();
    // Five queued replies and the standing one make six requests.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].target, "/v1/chat/completions");
    EXPECT_EQ(requests[0].body, "{\"n\":1}");
    // The header was sent as "Authorization" and is looked up in lower case; comparing with a
    // one-item list also shows that it was sent once.
    EXPECT_EQ(testsupport::HeaderValues(requests[0].head, "authorization"), QList<QByteArray>{"Bearer k"});
}

TEST(FakeChatServerTest, PlainHttpAndASilentReply) {
    FakeChatServer chat(FakeChatServer::Http);
    EXPECT_TRUE(chat.baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(chat.caFile().isEmpty());
    chat.Answer(ChatReply::NeverAnswer());
    // The reply never comes, so this short limit is the whole waiting time of the test.
    EXPECT_EQ(PostTo(chat, "{}", 300).error, plat::http::Error::Timeout);
    // The silent reply was used up by the request that timed out, and the server still answers the
    // next one.
    EXPECT_EQ(PostTo(chat, "{}").status, 200);
}

} // namespace
