/*
 * Builds the filings service purely out of entries in the reply table of its FakeHttpServer; it
 * inspects no request itself. The key check is a matter of lookup: the full target with its type
 * and key maps to the scripted reply, and the bare path maps to a 401, which the server falls back
 * to when the query does not match exactly. Parameter order and percent-encoding are therefore
 * part of what a client must get right.
 */
#include "tests/support/FakeFilingsServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace testsupport {
namespace {

// The reason is set by hand because ReplyHead would otherwise write "Status" for a 401.
HttpReply Refused() {
    HttpReply reply = ContentReply(
        "application/json",
        R"({"StatusCode":401,"message":"Access denied due to invalid subscription key.Make sure to provide a valid key for an active subscription."})",
        401);
    reply.reason = "Unauthorized";
    return reply;
}

// Letters, digits, "-", ".", "_" and "~" stay as they are, so 2024-06-28 is unchanged, while "/"
// becomes %2F.
QByteArray Encoded(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

} // namespace

FakeFilingsServer::FakeFilingsServer(QString subscriptionKey) : key_(std::move(subscriptionKey)) {
    // This entry has no query, so a list request whose date, type or key matches no SetList entry
    // ends here.
    http_.SetReply("/api/v2/documents.json", Refused());
}

QString FakeFilingsServer::root() const {
    return http_.Url(QStringLiteral("/api/v2"));
}

void FakeFilingsServer::SetList(const QString& date, HttpReply reply) {
    http_.SetReply("/api/v2/documents.json?date=" + Encoded(date) +
                       "&type=2&Subscription-Key=" + Encoded(key_),
                   std::move(reply));
}

void FakeFilingsServer::SetDocument(const QString& docId, HttpReply reply) {
    const QByteArray path = "/api/v2/documents/" + Encoded(docId);
    // With id S100TEST and key KEY123 the two entries are /api/v2/documents/S100TEST for the
    // refusal and the same path with ?type=1&Subscription-Key=KEY123 for the reply.
    http_.SetReply(path, Refused());
    http_.SetReply(path + "?type=1&Subscription-Key=" + Encoded(key_), std::move(reply));
}

HttpReply FakeFilingsServer::List(const std::vector<std::pair<QString, QString>>& filersAndDocIds) {
    QJsonArray results;
    // Numbers follow the order of the argument from 1; an empty argument still gives a 200 reply,
    // with an empty results array.
    int seq = 1;
    for (const auto& [filer, docId] : filersAndDocIds) {
        results.append(QJsonObject{{QStringLiteral("seqNumber"), seq++},
                                   {QStringLiteral("docID"), docId},
                                   {QStringLiteral("edinetCode"), QStringLiteral("E00001")},
                                   {QStringLiteral("secCode"), QStringLiteral("13010")},
                                   {QStringLiteral("filerName"), filer},
                                   {QStringLiteral("docDescription"), QStringLiteral("有価証券報告書")},
                                   {QStringLiteral("submitDateTime"), QStringLiteral("2024-06-28 09:00")}});
    }
    const QJsonObject metadata{{QStringLiteral("title"), QStringLiteral("提出された書類を把握するためのAPI")},
                               {QStringLiteral("status"), QStringLiteral("200")},
                               {QStringLiteral("message"), QStringLiteral("OK")}};
    const QJsonObject body{{QStringLiteral("metadata"), metadata}, {QStringLiteral("results"), results}};
    return ContentReply("application/json; charset=utf-8",
                        QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpReply FakeFilingsServer::Archive(const QByteArray& zip) {
    return ContentReply("application/octet-stream", zip);
}

QList<QByteArray> FakeFilingsServer::Targets() const {
    QList<QByteArray> targets;
    for (const HttpRequestRecord& r : http_.Requests())
        targets.append(r.target);
    return targets;
}

} // namespace testsupport
