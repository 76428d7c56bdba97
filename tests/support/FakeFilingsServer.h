#pragma once
// A loopback filings service for tests: the document list by date and the documents' archives
// of version 2 of its API, answered only to requests that carry the expected subscription key.
//
//   testsupport::FakeFilingsServer filings("KEY123");
//   filings.SetList(QStringLiteral("2024-06-28"),
//                   testsupport::FakeFilingsServer::List({{QStringLiteral("テスト株式会社"), "S100TEST"}}));
//   filings.SetDocument(QStringLiteral("S100TEST"), testsupport::FakeFilingsServer::Archive(zipBytes));
//   ... point ListRoot and DownloadRoot at filings.root() ...
//
// GET <root>/documents.json?date=D&type=2&Subscription-Key=KEY answers the list set for D;
// GET <root>/documents/ID?type=1&Subscription-Key=KEY the reply set for ID. A request with
// another key, query or an unknown date or id gets 401 with the service's JSON error, as a wrong
// key does there. Each request is recorded with its exact head.
#include "tests/support/FakeHttpServer.h"

#include <QString>
#include <utility>
#include <vector>

namespace testsupport {

class FakeFilingsServer {
  public:
    explicit FakeFilingsServer(QString subscriptionKey);

    // "http://127.0.0.1:<port>/api/v2"
    QString root() const;

    void SetList(const QString& date, HttpReply reply);
    // docId is put into the path percent-encoded, as a client must send it.
    void SetDocument(const QString& docId, HttpReply reply);

    // A 200 list reply: metadata and one result entry per filer name and document id.
    static HttpReply List(const std::vector<std::pair<QString, QString>>& filersAndDocIds);
    // A 200 reply of an archive's bytes, as application/octet-stream.
    static HttpReply Archive(const QByteArray& zip);

    std::vector<HttpRequestRecord> Requests() const { return http_.Requests(); }
    std::vector<bool> RepliesSentWhole() const { return http_.RepliesSentWhole(); }
    bool WaitForReplyEnds(int count, int timeoutMs = 10000) {
        return http_.WaitForReplyEnds(count, timeoutMs);
    }
    qsizetype BodyBytesSent() const { return http_.BodyBytesSent(); }
    // The targets of the requests, in order.
    QList<QByteArray> Targets() const;

  private:
    QString key_;
    FakeHttpServer http_;
};

} // namespace testsupport
