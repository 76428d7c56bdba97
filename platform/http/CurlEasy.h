#pragma once
// Pieces shared by the requests of this folder: libcurl's set-up, handle owners and the set-up of
// one easy handle for a request. Not for use outside platform/http.
#include "platform/http/HttpClient.h"

#include <QByteArray>
#include <curl/curl.h>
#include <memory>
#include <string>

namespace plat::http::detail {

void GlobalInit();

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyFree>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

// Scheme and host of an absolute URL as libcurl reads it; false when it does not parse.
bool SplitUrl(const QString& url, std::string* scheme, std::string* host);
bool IsLoopbackHost(std::string host);
// True when a secret may go to scheme and host: https, or http to a loopback host.
bool MaySendSecret(const std::string& scheme, const std::string& host);
// Why a request that carries a secret is not made to that URL.
QString InsecureText(const QString& url);
Error ErrorOf(CURLcode code);
// The text of a body longer than the limit allows.
QString TooLargeText(std::size_t limit);

// What a configured handle refers to; it must live until the transfer has ended.
struct RequestStorage {
    QByteArray url;
    QByteArray userAgent;
    QByteArray caFile; // the extra trusted certificates, read while the TLS context is set up
    HeaderList headers;
};

// Sets the URL, the allowed protocols (http and https, redirects included; a request that carries a
// secret is redirected to https only), the redirect policy, the body cap (an announced longer body fails
// at once),
// TLS 1.2 or newer, certificate and host checks with the extra CA file, the time-outs and low-speed limit,
// the proxy rule for loopback hosts, the user agent and the extra headers (and extraHeaders, lines "Name:
// value" or "Name:" to drop one of libcurl's). BadUrl when the URL is not an http or https URL with a host,
// Transfer when memory runs out, each with its text; None when set. The body sink is the caller's. Tls with
// its text when the CA file cannot be read. Insecure with its text, and nothing set, when the request
// carries a secret and may not send it to the URL.
Error ConfigureRequest(CURL* easy, const Request& request, RequestStorage* storage, QString* error,
                       const QList<QByteArray>& extraHeaders = {});

} // namespace plat::http::detail
