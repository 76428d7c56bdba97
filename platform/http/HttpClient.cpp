#include "platform/http/HttpClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string>

namespace plat::http {
namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};

// Scheme and host of an absolute URL as libcurl reads it; false when it does not parse.
bool SplitUrl(const QString& url, std::string* scheme, std::string* host) {
    GlobalInit();
    const std::unique_ptr<CURLU, UrlFree> handle(curl_url());
    if (!handle)
        return false;
    const QByteArray utf8 = url.toUtf8();
    if (curl_url_set(handle.get(), CURLUPART_URL, utf8.constData(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    char* part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK)
        return false;
    std::unique_ptr<char, CurlFree> schemeText(part);
    if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK)
        return false;
    std::unique_ptr<char, CurlFree> hostText(part);
    *scheme = schemeText.get();
    *host = hostText.get();
    return !host->empty();
}

bool IsLoopbackHost(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (host == "localhost" || host == "[::1]")
        return true;
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

struct BodySink {
    QByteArray* body;
    std::size_t limit;
    bool overflow = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t n = size * count;
    if (n > sink->limit - static_cast<std::size_t>(sink->body->size())) {
        sink->overflow = true;
        return 0; // makes libcurl stop with a write error
    }
    sink->body->append(data, static_cast<qsizetype>(n));
    return n;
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

Response Failure(Error error, QString text) {
    Response response;
    response.error = error;
    response.errorText = std::move(text);
    return response;
}

// Sets up the handle for the request's URL, limits and headers; the method is the caller's.
Response Perform(const Request& request, CURL* easy) {
    std::string scheme, host;
    if (!SplitUrl(request.url, &scheme, &host) || (scheme != "http" && scheme != "https"))
        return Failure(Error::BadUrl, QStringLiteral("not an http or https URL: ") + request.url);

    Response response;
    BodySink sink{&response.body, request.maxBodyBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toUtf8();
    std::unique_ptr<curl_slist, ListFree> headers;
    for (const auto& [name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
        curl_slist* appended = curl_slist_append(headers.get(), line.constData());
        if (!appended)
            return Failure(Error::Transfer, QStringLiteral("out of memory"));
        headers.release();
        headers.reset(appended);
    }

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(request.connectTimeoutMs, 0)));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(request.totalTimeoutMs, 0)));
    if (IsLoopbackHost(host))
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // an empty proxy ignores http_proxy and kin
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    if (headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = curl_easy_perform(easy);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr); // the buffer dies with this call
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    if (code == CURLE_OK)
        return response;

    response.error = sink.overflow ? Error::TooLarge : ErrorOf(code);
    response.errorText = sink.overflow
                             ? QStringLiteral("response body larger than %1 bytes").arg(request.maxBodyBytes)
                             : QString::fromUtf8(curl_easy_strerror(code));
    if (!sink.overflow && errorBuffer[0] != '\0')
        response.errorText += QStringLiteral(": ") + QString::fromUtf8(errorBuffer).trimmed();
    response.body.clear();
    return response;
}

} // namespace

bool IsHttpUrl(const QString& url) {
    std::string scheme, host;
    return SplitUrl(url, &scheme, &host) && (scheme == "http" || scheme == "https");
}

Response Get(const Request& request) {
    GlobalInit();
    const std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy)
        return Failure(Error::Transfer, QStringLiteral("curl_easy_init failed"));
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    return Perform(request, easy.get());
}

} // namespace plat::http
