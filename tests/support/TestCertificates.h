#pragma once
// TLS for the loopback test servers (FakeHttpServer, FakeWebSocketServer, FakeChatServer): a
// certificate authority and a server certificate made at run time, and a stream factory that
// wraps each accepted connection in TLS. A client trusts the server by trusting authorityPem().
#include "tests/support/ServerStream.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

struct ssl_ctx_st;

namespace testsupport {

class TestCertificates {
  public:
    // A new authority, and a server certificate it signs for the subject alternative names
    // (e.g. "DNS:localhost,IP:127.0.0.1").
    explicit TestCertificates(const std::string& subjectAltNames);
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool ok() const { return serverContext_ != nullptr; }
    // The authority's certificate in PEM, to be written where a client looks for trusted roots.
    const QByteArray& authorityPem() const { return authorityPem_; }
    // Wraps every accepted connection in TLS with the server certificate.
    testsupport::StreamFactory StreamFactory() const;
    // Lets the server speak no protocol newer than the version (TLS1_1_VERSION, ...), old ones
    // allowed, to show that a client refuses it; false when OpenSSL cannot.
    bool LimitProtocol(int maxVersion);

  private:
    QByteArray authorityPem_;
    ssl_ctx_st* serverContext_ = nullptr;
};

} // namespace testsupport
