#pragma once
// A loopback chat-completion service for tests of every chat call (review, SQL engine, filings
// report, page generator).
//
//   testsupport::FakeChatServer chat(testsupport::FakeChatServer::Https);
//   chat.Answer(testsupport::ChatReply::Content(QStringLiteral("確認候補: なし")));
//   ... point the client at chat.baseUrl() (setting BaseURL) and chat.caFile() (CAFile) ...
//   ASSERT_EQ(chat.Requests().size(), 1u);
//   EXPECT_EQ(chat.Requests()[0].body, expectedBodyBytes);
//
// It listens on 127.0.0.1 with a free port, over plain HTTP or over HTTPS with a certificate for
// 127.0.0.1 signed by a test authority made at run time; caFile() names that authority's PEM
// file, so the client keeps its certificate checks on and trusts only what it is told. Requests
// to "/v1/chat/completions" get the scripted replies: those given to Answer() one per request in
// order, then the one of AnswerAlways() (a normal reply until changed). Every other path gets
// 404. Each request is recorded with its exact head and body bytes.
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace testsupport {

// Replies of the service. Every JSON reply is UTF-8; contentType lets a test name another
// character set in the header to show that the client decodes UTF-8 whatever is named.
struct ChatReply {
    // A normal reply: an object with "id", "object", "created", "model", "choices" (one element
    // whose "message" has "role" "assistant" and the content) and "usage".
    static HttpReply Content(const QString& content,
                             const QByteArray& contentType = "application/json; charset=utf-8");
    // A 200 reply whose "choices" is an empty array.
    static HttpReply EmptyChoices();
    // A 200 reply whose first choice's "message" has "content": null.
    static HttpReply NullContent();
    // A 200 reply with that body (not JSON, for one), served as text/html.
    static HttpReply NotJson(const QByteArray& body = "<html><body>Bad gateway</body></html>");
    // An error status with the service's error body {"error":{"message","type","code"}}, as the
    // OpenAI API sends it: 401 "invalid_api_key", 429 "insufficient_quota", 500 "server_error".
    static HttpReply Error(int status, const QString& message,
                           const QByteArray& type = "invalid_request_error",
                           const QByteArray& code = "invalid_api_key");
    // A redirect of that status, with a Location header when location is not empty.
    static HttpReply Redirect(int status, const QByteArray& location);
    // Reads the request and never answers, until the client gives up or the server stops.
    static HttpReply NeverAnswer();
};

class FakeChatServer {
  public:
    enum TransportKind { Http, Https };
    static constexpr const char* kPath = "/v1/chat/completions";

    explicit FakeChatServer(TransportKind transport = Https);
    FakeChatServer(const FakeChatServer&) = delete;
    FakeChatServer& operator=(const FakeChatServer&) = delete;

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", without a trailing "/".
    QString baseUrl() const;
    // The test authority's PEM file for the client to trust; empty for plain HTTP.
    QString caFile() const { return caFile_; }

    // The reply to the next request that has none queued yet.
    void Answer(HttpReply reply);
    // The reply once the queued ones are used up.
    void AnswerAlways(HttpReply reply);

    std::vector<HttpRequestRecord> Requests() const { return http_->Requests(); }
    bool WaitForRequests(int count, int timeoutMs = 10000) {
        return http_->WaitForRequests(count, timeoutMs);
    }
    std::vector<bool> RepliesSentWhole() const { return http_->RepliesSentWhole(); }
    bool WaitForReplyEnds(int count, int timeoutMs = 10000) {
        return http_->WaitForReplyEnds(count, timeoutMs);
    }
    qsizetype BodyBytesSent() const { return http_->BodyBytesSent(); }
    bool WaitForBodyBytes(qsizetype count, int timeoutMs = 10000) {
        return http_->WaitForBodyBytes(count, timeoutMs);
    }

  private:
    std::unique_ptr<TestCertificates> certificates_;
    testsupport::TempDir dir_;
    QString caFile_;
    std::unique_ptr<FakeHttpServer> http_;
};

} // namespace testsupport
