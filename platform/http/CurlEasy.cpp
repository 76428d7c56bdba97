/*
 * Turns a request into a configured libcurl easy handle and translates libcurl's result codes into
 * the module's own errors. ConfigureRequest splits the URL, uses the host to decide whether a
 * secret may be sent and whether a proxy applies, then fills the caller's storage and sets the
 * options from it. It starts no transfer: the caller adds its body sink, performs the request and
 * must keep the storage alive until that ends.
 */
#include "platform/http/CurlEasy.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace plat::http::detail {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};

// Adds the certificates of the CA file to the store the handshake verifies against, so they count
// besides the system's roots rather than in their place.
CURLcode AddCaFile(CURL*, void* sslContext, void* user) {
    // Points at the caFile of the RequestStorage, which therefore has to outlive the handshake.
    const auto* path = static_cast<const QByteArray*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // Any result but CURLE_OK ends the handshake, and ErrorOf reports this one as Tls.
    return store && X509_STORE_load_file(store, path->constData()) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// On failure curl_slist_append leaves the old list intact, so it stays owned by list and is freed
// with it.
bool AppendHeader(HeaderList* list, const QByteArray& line) {
    curl_slist* appended = curl_slist_append(list->get(), line.constData());
    if (!appended)
        return false;
    // The returned head is normally the old head, so ownership is given up first; a plain reset
    // would free the list just extended.
    list->release();
    list->reset(appended);
    return true;
}

} // namespace

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool SplitUrl(const QString& url, std::string* scheme, std::string* host) {
    GlobalInit();
    const std::unique_ptr<CURLU, UrlFree> handle(curl_url());
    if (!handle)
        return false;
    const QByteArray utf8 = url.toUtf8();
    // The flag lets schemes libcurl cannot transfer parse too, so ConfigureRequest makes the
    // choice of http and https itself. A URL without a scheme still fails.
    if (curl_url_set(handle.get(), CURLUPART_URL, utf8.constData(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    char* part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK)
        return false;
    // Owned at once, because part is reused for the host and the early return below must free this
    // text.
    std::unique_ptr<char, CurlFree> schemeText(part);
    if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK)
        return false;
    std::unique_ptr<char, CurlFree> hostText(part);
    *scheme = schemeText.get();
    *host = hostText.get();
    return !host->empty();
}

bool IsLoopbackHost(std::string host) {
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    // libcurl hands out IPv6 hosts with their brackets, hence "[::1]".
    if (host == "localhost" || host == "[::1]")
        return true;
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

bool MaySendSecret(const std::string& scheme, const std::string& host) {
    return scheme == "https" || (scheme == "http" && IsLoopbackHost(host));
}

QString InsecureText(const QString& url) {
    std::string scheme, host;
    SplitUrl(url, &scheme, &host);
    return QStringLiteral("refused to send a key over plain http to %1: use https (plain http only to a "
                          "loopback address)")
        .arg(QString::fromStdString(host));
}

QString TooLargeText(std::size_t limit) {
    return QStringLiteral("response body larger than %1 bytes").arg(limit);
}

Error ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return Error::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return Error::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Error::Resolve;
    case CURLE_COULDNT_CONNECT:
        return Error::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return Error::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return Error::Cancelled;
    case CURLE_FILESIZE_EXCEEDED:
        return Error::TooLarge;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return Error::Tls;
    default:
        return Error::Transfer;
    }
}

Error ConfigureRequest(CURL* easy, const Request& request, RequestStorage* storage, QString* error,
                       const QList<QByteArray>& extraHeaders) {
    std::string scheme, host;
    // All checks come before the first curl_easy_setopt, so a failed call leaves the handle
    // unchanged, though storage may be partly filled.
    if (!SplitUrl(request.url, &scheme, &host) || (scheme != "http" && scheme != "https")) {
        *error = QStringLiteral("not an http or https URL: ") + request.url;
        return Error::BadUrl;
    }
    if (request.carriesSecret && !MaySendSecret(scheme, host)) {
        *error = InsecureText(request.url);
        return Error::Insecure;
    }
    storage->url = request.url.toUtf8();
    storage->userAgent = request.userAgent;
    if (!request.caFile.isEmpty()) {
        const QFileInfo ca(request.caFile);
        if (!ca.isFile() || !ca.isReadable()) {
            *error = QStringLiteral("CA file cannot be read: ") + request.caFile;
            return Error::Tls;
        }
        storage->caFile = QFile::encodeName(request.caFile);
    }
    QList<QByteArray> lines;
    for (const auto& [name, value] : request.headers)
        lines.append(name + ": " + value);
    lines.append(extraHeaders);
    for (const QByteArray& line : lines) {
        if (!AppendHeader(&storage->headers, line)) {
            *error = QStringLiteral("out of memory");
            return Error::Transfer;
        }
    }

    curl_easy_setopt(easy, CURLOPT_URL, storage->url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.carriesSecret ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!storage->caFile.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, AddCaFile);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &storage->caFile);
    }
    // Download sets this option again after this call, so there its own limit replaces
    // maxBodyBytes.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Negative values become 0, which means libcurl's default connect time-out here but no limit
    // at all for the total time below.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(request.connectTimeoutMs, 0)));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(request.totalTimeoutMs, 0)));
    // Both values must be positive; a stalled transfer then ends with CURLE_OPERATION_TIMEDOUT,
    // which ErrorOf maps to Timeout.
    if (request.lowSpeedBytesPerSec > 0 && request.lowSpeedTimeS > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.lowSpeedBytesPerSec));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedTimeS));
    }
    // Through a proxy, "localhost" would mean the proxy's machine, and a secret allowed over plain
    // http would leave this one.
    if (IsLoopbackHost(host))
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // an empty proxy ignores http_proxy and kin
    if (!storage->userAgent.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, storage->userAgent.constData());
    // libcurl keeps the list pointer without copying it, so storage must keep owning the list
    // during the transfer.
    if (storage->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, storage->headers.get());
    return Error::None;
}

} // namespace plat::http::detail
