/*
 * Performs blocking GET and POST requests on a libcurl handle and returns each outcome as a
 * Response value. Get and Post create the handle, set the method and pass it to Perform, which
 * either makes one PerformOnce call or walks the redirects itself when a secret must be checked at
 * each hop. PerformOnce configures the handle, points the callbacks at its own locals and turns
 * the libcurl result into a Response. The handle is shared by the hops, so the method set on it
 * carries over, while the callback targets are set anew for each hop.
 */
#include "platform/http/HttpClient.h"

#include "platform/http/CurlEasy.h"

#include <QUrl>
#include <algorithm>
#include <string>

namespace plat::http {
namespace {

using namespace detail;

// Shared between PerformOnce and WriteBody. The body never grows past limit, and overflow tells a
// refused chunk from other write errors.
struct BodySink {
    QByteArray* body;
    std::size_t limit;
    bool overflow = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t n = size * count;
    // Comparing with the room left avoids overflow in a sum, and the subtraction cannot wrap
    // because the body never exceeds limit. With limit 100 and 90 bytes held, a chunk of 10 is
    // kept and one of 11 is refused whole.
    if (n > sink->limit - static_cast<std::size_t>(sink->body->size())) {
        sink->overflow = true;
        return 0; // makes libcurl stop with a write error
    }
    sink->body->append(data, static_cast<qsizetype>(n));
    return n;
}

// Keeps the status line of the latest response head (interim and redirect responses come first).
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    // The data is not zero-terminated, so the length must come from size * count.
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    if (line.startsWith("HTTP/"))
        *static_cast<QString*>(user) = QString::fromLatin1(line);
    // Any other count would make libcurl abort the transfer, so lines that are not kept are still
    // reported as consumed.
    return n;
}

Response Failure(Error error, QString text) {
    Response response;
    response.error = error;
    response.errorText = std::move(text);
    return response;
}

int CheckCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const CancelCheck*>(user);
    return (*cancelled)() ? 1 : 0; // not 0: libcurl ends the transfer
}

// Runs the request once on a handle whose method the caller has set; the body is kept in memory.
Response PerformOnce(const Request& request, CURL* easy, const QList<QByteArray>& extraHeaders,
                     const CancelCheck& cancelled) {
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
    // Calling an empty std::function would throw, so the callback is installed only when there is
    // a check to ask.
    if (cancelled) {
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckCancelled);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &cancelled);
        // libcurl leaves progress callbacks off by default; without this CheckCancelled would
        // never run.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(easy);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr); // the buffer dies with this call
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    if (code == CURLE_OK) {
        char* location = nullptr;
        // libcurl gives this URL only for a redirect it did not follow, already made absolute.
        // Perform relies on it to find the next hop.
        if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            response.location = QString::fromUtf8(location);
        return response;
    }

    // A chunk refused by WriteBody reaches here as a plain write error, so the flag takes
    // precedence over the code.
    response.error = sink.overflow ? Error::TooLarge : ErrorOf(code);
    if (response.error == Error::TooLarge)
        response.errorText = TooLargeText(request.maxBodyBytes);
    else if (response.error == Error::Cancelled)
        response.errorText = QStringLiteral("cancelled");
    else {
        response.errorText = QString::fromUtf8(curl_easy_strerror(code));
        // The buffer starts zeroed, so an empty one means libcurl had no detail to add to the
        // general text.
        if (errorBuffer[0] != '\0')
            response.errorText += QStringLiteral(": ") + QString::fromUtf8(errorBuffer).trimmed();
    }
    // A partial body is not handed out, but the status and status line stay if a response head had
    // arrived.
    response.body.clear();
    return response;
}

bool IsRedirect(int status) {
    // Other 3xx codes, such as 300 and 304, go back to the caller as final responses.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port, the way credentials are kept to one site across redirects.
QString SiteOf(const QString& url) {
    const QUrl parsed(url);
    return parsed.scheme().toLower() + QStringLiteral("://") + parsed.host().toLower() + u':' +
           QString::number(
               parsed.port(parsed.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80));
}

// Runs the request; a request that carries a secret follows its redirects here, each hop checked
// before it is made, and drops Authorization and Cookie headers once the site changes as libcurl does.
Response Perform(Request request, CURL* easy, const QList<QByteArray>& extraHeaders,
                 const CancelCheck& cancelled, bool post) {
    // Without a secret, or with redirects off, one call is enough, and ConfigureRequest receives
    // the caller's redirect setting unchanged.
    if (!request.carriesSecret || !request.followRedirects)
        return PerformOnce(request, easy, extraHeaders, cancelled);
    constexpr int kMaxRedirects = 10; // as libcurl's CURLOPT_MAXREDIRS above
    // Makes each PerformOnce stop at a redirect and report its location, so the target can be
    // checked before anything is sent there.
    request.followRedirects = false;
    // Taken from the first URL and never updated: every later hop is compared with the original
    // site, not with the previous hop.
    const QString site = SiteOf(request.url);
    for (int redirects = 0;; ++redirects) {
        Response response = PerformOnce(request, easy, extraHeaders, cancelled);
        const QString location = response.location;
        if (!response.ok() || location.isEmpty() || !IsRedirect(response.status))
            return response;
        // Tested after the response, so ten redirects are followed and up to eleven requests made;
        // a redirect in the eleventh response fails.
        if (redirects == kMaxRedirects)
            return Failure(Error::Transfer, QStringLiteral("Number of redirects hit maximum amount: "
                                                           "Maximum (%1) redirects followed")
                                                .arg(kMaxRedirects));
        if (!IsHttpUrl(location))
            return Failure(Error::BadUrl, QStringLiteral("redirect to a URL that is not http or https"));
        if (!MaySendSecretTo(location))
            return Failure(Error::Insecure, InsecureText(location));
        // Headers are removed from the local copy of the request, so they stay gone even if a
        // later hop returns to the first site.
        if (SiteOf(location) != site)
            request.headers.removeIf([](const auto& header) {
                return header.first.compare("Authorization", Qt::CaseInsensitive) == 0 ||
                       header.first.compare("Cookie", Qt::CaseInsensitive) == 0;
            });
        // As libcurl: a POST answered by 301, 302 or 303 goes on as a GET.
        if (post && response.status <= 303) {
            // Switches the shared handle from POST to GET for all later hops. A 307 or 308 skips
            // this and sends the same body again.
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            post = false;
        }
        request.url = location;
    }
}

} // namespace

bool IsHttpUrl(const QString& url) {
    std::string scheme, host;
    return SplitUrl(url, &scheme, &host) && (scheme == "http" || scheme == "https");
}

bool MaySendSecretTo(const QString& url) {
    std::string scheme, host;
    return SplitUrl(url, &scheme, &host) && MaySendSecret(scheme, host);
}

Response Get(const Request& request, const CancelCheck& cancelled) {
    GlobalInit();
    // Lives until the function returns, so one handle serves all the hops made in Perform.
    const EasyHandle easy(curl_easy_init());
    if (!easy)
        return Failure(Error::Transfer, QStringLiteral("curl_easy_init failed"));
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    return Perform(request, easy.get(), {}, cancelled, false);
}

Response Post(const Request& request, const QByteArray& body, const CancelCheck& cancelled) {
    GlobalInit();
    const EasyHandle easy(curl_easy_init());
    if (!easy)
        return Failure(Error::Transfer, QStringLiteral("curl_easy_init failed"));
    curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
    // The explicit size lets the body hold zero bytes or be empty, since libcurl would otherwise
    // measure it as a C string.
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // libcurl keeps only the pointer. The body must outlive the transfer, which it does because
    // Perform returns only when all hops are done.
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.constData());
    // The body goes at once; libcurl's form content type applies only when none is given.
    QList<QByteArray> extra{QByteArrayLiteral("Expect:")};
    const bool typed = std::any_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
        return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
    // A header name with nothing after the colon tells libcurl to leave out the header it would
    // add itself.
    if (!typed)
        extra.append(QByteArrayLiteral("Content-Type:"));
    return Perform(request, easy.get(), extra, cancelled, true);
}

} // namespace plat::http
