#include "platform/http/HttpClient.h"

#include "platform/http/CurlEasy.h"

#include <algorithm>
#include <string>

namespace plat::http {
namespace {

using namespace detail;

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

// Keeps the status line of the latest response head (interim and redirect responses come first).
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    if (line.startsWith("HTTP/"))
        *static_cast<QString*>(user) = QString::fromLatin1(line);
    return n;
}

Response Failure(Error error, QString text) {
    Response response;
    response.error = error;
    response.errorText = std::move(text);
    return response;
}

// Runs the request on a handle whose method the caller has set; the body is kept in memory.
Response Perform(const Request& request, CURL* easy, const QList<QByteArray>& extraHeaders = {}) {
    RequestStorage storage;
    QString setupError;
    if (const Error setup = ConfigureRequest(easy, request, &storage, &setupError, extraHeaders);
        setup != Error::None)
        return Failure(setup, setupError);

    Response response;
    BodySink sink{&response.body, request.maxBodyBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &response.statusLine);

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
    const EasyHandle easy(curl_easy_init());
    if (!easy)
        return Failure(Error::Transfer, QStringLiteral("curl_easy_init failed"));
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    return Perform(request, easy.get());
}

Response Post(const Request& request, const QByteArray& body) {
    GlobalInit();
    const EasyHandle easy(curl_easy_init());
    if (!easy)
        return Failure(Error::Transfer, QStringLiteral("curl_easy_init failed"));
    curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.constData());
    // The body goes at once; libcurl's form content type applies only when none is given.
    QList<QByteArray> extra{QByteArrayLiteral("Expect:")};
    const bool typed = std::any_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
        return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
    if (!typed)
        extra.append(QByteArrayLiteral("Content-Type:"));
    return Perform(request, easy.get(), extra);
}

} // namespace plat::http
