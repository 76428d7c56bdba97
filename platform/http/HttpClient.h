#pragma once
// HTTP(S) requests over libcurl: http and https only (redirects included), TLS 1.2 or newer,
// certificate and host name checks always on, time-outs given by the caller, no proxy for
// loopback hosts. Errors come back as values with a text; nothing throws.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstddef>
#include <functional>

namespace plat::http {

struct Request {
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers; // extra request headers, name and value
    QByteArray userAgent;                         // empty: no User-Agent header
    // A PEM file of certificates trusted besides the system store (a private or test authority);
    // empty: the system store alone. A file that cannot be read fails the request with Tls.
    QString caFile;
    int connectTimeoutMs = 0; // 0: libcurl's default
    int totalTimeoutMs = 0;   // whole request, body included; 0: no limit
    // The request fails when it moves fewer than lowSpeedBytesPerSec bytes a second, on average,
    // for lowSpeedTimeS seconds on end; either 0: no such limit.
    int lowSpeedBytesPerSec = 0;
    int lowSpeedTimeS = 0;
    bool followRedirects = false; // at most 10, to http or https only
    // A longer body fails with TooLarge: an announced Content-Length above it before any body
    // byte, else the moment the body passes it.
    std::size_t maxBodyBytes = std::size_t(256) << 20;
    // The request carries a secret (a key in a header or in the URL): it goes only over https or
    // to a loopback host (127.0.0.0/8, ::1, localhost). Plain http to any other host fails with
    // Insecure before a connection is made, and so does a redirect there.
    bool carriesSecret = false;
};

enum class Error {
    None,
    BadUrl,    // not an http:// or https:// URL with a host
    Resolve,   // host name not found
    Connect,   // connection refused or unreachable
    Timeout,   // a time-out of the request ran out
    Tls,       // TLS handshake or certificate check failed
    TooLarge,  // the body exceeded maxBodyBytes
    Transfer,  // anything else (connection lost, malformed response, ...)
    Cancelled, // the caller's cancel check said stop
    Insecure,  // a secret would have gone over plain http to a host that is not a loopback host
};

struct Response {
    Error error = Error::None;
    QString errorText;  // empty when error is None
    int status = 0;     // status of the final response; 0 when none arrived
    QString statusLine; // the final response's status line ("HTTP/1.1 401 Unauthorized"), no CR LF
    QByteArray body;
    // Where a redirect that was not followed points: its Location made absolute; empty otherwise.
    QString location;
    bool ok() const { return error == Error::None; }
};

// True when the URL parses with the scheme http or https (any letter case) and a host.
bool IsHttpUrl(const QString& url);

// True when a secret may go to the URL: https, or http to a loopback host. False for a URL that
// is not an http or https URL with a host.
bool MaySendSecretTo(const QString& url);

// Asked while a transfer runs (several times a second while data flows, about once a second
// while it stalls); true ends the transfer with Cancelled.
using CancelCheck = std::function<bool()>;

// A GET of the URL; any status counts as a completed request (check status).
Response Get(const Request& request, const CancelCheck& cancelled = {});

// A POST of the body bytes as they are, with their count as Content-Length and without
// "Expect: 100-continue"; the content type is the one given in request.headers (none when not
// given). As with Get, any status counts as a completed request and its body is returned.
Response Post(const Request& request, const QByteArray& body, const CancelCheck& cancelled = {});

} // namespace plat::http
