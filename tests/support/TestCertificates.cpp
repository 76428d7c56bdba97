/*
 * Builds a throwaway certificate authority in memory and serves TLS with it. The constructor makes
 * two EC keys, a self-signed authority and a server certificate signed by it, then loads the
 * server pair into an SSL_CTX; when a key, certificate or context cannot be made it returns early
 * and serverContext_ stays null, which ok() reports. StreamFactory gives a function that runs the
 * handshake on an accepted descriptor and wraps the session in a TlsStream. LimitProtocol changes
 * the same context, so it must run before the connections it should affect.
 */
#include "tests/support/TestCertificates.h"

#include "tests/support/LoopbackSocket.h"
#include <csignal>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <sys/socket.h>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so the original is freed whether or not it was added.
    X509_EXTENSION_free(ext);
    return added;
}

// A certificate for the key, signed by the issuer (itself when issuer is null).
Cert MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                     const std::string& subjectAltNames) {
    Cert cert(X509_new());
    if (!cert)
        return nullptr;
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago until a day from now, so a small clock difference does not make the
    // certificate look not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    // The subject must be set by now: for the authority, signer is this very certificate and its
    // own name is copied as issuer.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    bool ok = true;
    if (!issuer) {
        ok = AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = AddExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE") &&
             AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
             AddExtension(cert.get(), signer, NID_subject_alt_name, subjectAltNames.c_str());
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    // X509_sign returns the signature's size, 0 on failure.
    if (!ok || X509_sign(cert.get(), issuer ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

QByteArray ToPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // Copies the bytes, since data points into the BIO's memory and dies with it.
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

class TlsStream : public testsupport::ServerStream {
  public:
    TlsStream(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
    ~TlsStream() override { SSL_free(ssl_); }
    long Read(char* buf, std::size_t size, int timeoutMs) override {
        // Bytes of an already decrypted record sit inside OpenSSL, where poll on the descriptor
        // cannot see them; waiting then could time out with data at hand.
        if (SSL_pending(ssl_) == 0 && !testsupport::WaitReadable(fd_, timeoutMs))
            return -1;
        // SSL_read takes an int, so the size is capped at 1 GiB before the cast.
        const int n = SSL_read(ssl_, buf, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        return n > 0 ? n : 0;
    }
    bool WriteAll(QByteArrayView data) override {
        qsizetype done = 0;
        while (done < data.size()) {
            const int n = SSL_write(ssl_, data.data() + done, static_cast<int>(data.size() - done));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

  private:
    SSL* ssl_;
    int fd_;
};

} // namespace

namespace testsupport {

TestCertificates::TestCertificates(const std::string& subjectAltNames) {
    const Key caKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    const Key serverKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!caKey || !serverKey)
        return;
    const Cert ca = MakeCertificate(caKey.get(), "Morvexa Test CA", nullptr, nullptr, 1, {});
    if (!ca)
        return;
    const Cert server =
        MakeCertificate(serverKey.get(), "test server", ca.get(), caKey.get(), 2, subjectAltNames);
    if (!server)
        return;
    authorityPem_ = ToPem(ca.get());
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        return;
    // The context takes its own references to the certificate and key, so the local owners may
    // release theirs on return.
    if (SSL_CTX_use_certificate(ctx, server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, serverKey.get()) != 1) {
        SSL_CTX_free(ctx);
        return;
    }
    // Makes a blocking SSL_read carry on after records without application data, such as handshake
    // messages, instead of returning early.
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    serverContext_ = ctx;
}

TestCertificates::~TestCertificates() {
    // Accepts null, so a failed constructor needs no special case.
    SSL_CTX_free(serverContext_);
}

bool TestCertificates::LimitProtocol(int maxVersion) {
    if (!serverContext_)
        return false;
    // OpenSSL 3 rules out TLS 1.0 and 1.1 above security level 0, so the level is lowered here and
    // again in the cipher list.
    SSL_CTX_set_security_level(serverContext_, 0);
    return SSL_CTX_set_min_proto_version(serverContext_, TLS1_VERSION) == 1 &&
           SSL_CTX_set_max_proto_version(serverContext_, maxVersion) == 1 &&
           SSL_CTX_set_cipher_list(serverContext_, "DEFAULT:@SECLEVEL=0") == 1;
}

testsupport::StreamFactory TestCertificates::StreamFactory() const {
    // The function holds the bare pointer, so this object must outlive the factory and its copies.
    SSL_CTX* ctx = serverContext_;
    return [ctx](int fd) -> std::unique_ptr<testsupport::ServerStream> {
        // The server writes through OpenSSL's own socket BIO: a client that has gone away must
        // not end the test process with SIGPIPE. Blocked on the server thread only.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const timeval limit{10, 0};
        // A client that falls silent during the handshake makes SSL_accept fail after 10 s instead
        // of blocking the server thread.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

        SSL* ssl = SSL_new(ctx);
        if (!ssl)
            return nullptr;
        // SSL_set_fd does not hand over the descriptor: SSL_free leaves it open for the server to
        // close.
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) { // e.g. the client refused the certificate
            SSL_free(ssl);
            return nullptr;
        }
        return std::make_unique<TlsStream>(ssl, fd);
    };
}

} // namespace testsupport
