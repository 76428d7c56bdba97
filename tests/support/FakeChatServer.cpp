/*
 * Builds canned chat-completion replies and serves them from a loopback HTTP server at one path.
 * The ChatReply functions assemble a JSON object, serialise it and wrap it in an HttpReply, while
 * the error and redirect ones also set the status and reason. FakeChatServer's constructor
 * prepares the certificates first when HTTPS is asked for, then starts the server and installs a
 * default reply. Later calls pass scripted replies on to that server.
 */
#include "tests/support/FakeChatServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace testsupport {
namespace {

// The ids, time and token counts are fixed, so equal choices give equal bytes; the usage adds up,
// 12 + 34 = 46.
QJsonObject Completion(const QJsonArray& choices) {
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("chatcmpl-test0001")},
        {QStringLiteral("object"), QStringLiteral("chat.completion")},
        {QStringLiteral("created"), 1700000000},
        {QStringLiteral("model"), QStringLiteral("gpt-4o-mini")},
        {QStringLiteral("choices"), choices},
        {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 12},
                                              {QStringLiteral("completion_tokens"), 34},
                                              {QStringLiteral("total_tokens"), 46}}},
    };
}

// Taking a QJsonValue lets the content be a string or a JSON null in an otherwise identical
// message.
QJsonArray OneChoice(const QJsonValue& content) {
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), content}};
    return QJsonArray{QJsonObject{{QStringLiteral("index"), 0},
                                  {QStringLiteral("message"), message},
                                  {QStringLiteral("finish_reason"), QStringLiteral("stop")}}};
}

// QJsonObject keeps its keys sorted, so a completion's body begins with "choices", not "id". The
// output is UTF-8 without added whitespace.
QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// contentType reaches only the header; the body stays UTF-8 even when another character set is
// named.
HttpReply ChatReply::Content(const QString& content, const QByteArray& contentType) {
    return ContentReply(contentType, Compact(Completion(OneChoice(content))));
}

HttpReply ChatReply::EmptyChoices() {
    return ContentReply("application/json", Compact(Completion(QJsonArray())));
}

HttpReply ChatReply::NullContent() {
    return ContentReply("application/json", Compact(Completion(OneChoice(QJsonValue::Null))));
}

HttpReply ChatReply::NotJson(const QByteArray& body) {
    return ContentReply("text/html", body);
}

HttpReply ChatReply::Error(int status, const QString& message, const QByteArray& type,
                           const QByteArray& code) {
    const QJsonObject error{{QStringLiteral("message"), message},
                            {QStringLiteral("type"), QString::fromUtf8(type)},
                            {QStringLiteral("param"), QJsonValue::Null},
                            {QStringLiteral("code"), QString::fromUtf8(code)}};
    HttpReply reply =
        ContentReply("application/json", Compact(QJsonObject{{QStringLiteral("error"), error}}), status);
    // Only these three statuses have their own reason: 429 gives "Too Many Requests", 503 plain
    // "Error".
    reply.reason = status == 401   ? "Unauthorized"
                   : status == 429 ? "Too Many Requests"
                   : status == 500 ? "Internal Server Error"
                                   : "Error";
    return reply;
}

HttpReply ChatReply::Redirect(int status, const QByteArray& location) {
    HttpReply reply = ContentReply("text/html", "<html><body>moved</body></html>", status);
    reply.reason = status == 301 ? "Moved Permanently" : status == 302 ? "Found" : "Temporary Redirect";
    // An empty location leaves the header out altogether rather than sending it blank.
    if (!location.isEmpty())
        reply.headers.append({"Location", location});
    return reply;
}

HttpReply ChatReply::NeverAnswer() {
    HttpReply reply;
    reply.neverAnswer = true;
    return reply;
}

// For plain HTTP the factory stays empty and caFile_ is never set.
FakeChatServer::FakeChatServer(TransportKind transport) {
    StreamFactory factory;
    if (transport == Https) {
        certificates_ = std::make_unique<TestCertificates>("IP:127.0.0.1,DNS:localhost");
        if (!certificates_->ok() || !dir_.isValid())
            throw std::runtime_error("FakeChatServer: cannot make the test certificates");
        caFile_ = dir_.file(QStringLiteral("chat-test-ca.pem"));
        // The file closes at the end of this block, so the PEM is flushed to disk before a client
        // can be given its path.
        QFile file(caFile_);
        if (!file.open(QIODevice::WriteOnly) || file.write(certificates_->authorityPem()) < 0)
            throw std::runtime_error("FakeChatServer: cannot write the CA file");
        factory = certificates_->StreamFactory();
    }
    http_ = std::make_unique<FakeHttpServer>(factory);
    // A request that comes before any scripting still gets a valid completion.
    http_->SetReply(kPath, ChatReply::Content(QStringLiteral("問題は見つかりませんでした。")));
}

QString FakeChatServer::baseUrl() const {
    return http_->Url(QString());
}

// After Answer(A), Answer(B) and AnswerAlways(C), four requests get A, B, C, C.
void FakeChatServer::Answer(HttpReply reply) {
    http_->QueueReply(kPath, std::move(reply));
}

void FakeChatServer::AnswerAlways(HttpReply reply) {
    http_->SetReply(kPath, std::move(reply));
}

} // namespace testsupport
