/*
 * Turns a status code into fixed text with one stateless switch; each phrase is a QStringLiteral,
 * so its characters sit in the program's read-only data and a call copies none of them.
 */
#include "platform/http/ReasonPhrase.h"

namespace plat::http {

QString ReasonPhrase(int status) {
    switch (status) {
    case 100:
        return QStringLiteral("Continue");
    case 101:
        return QStringLiteral("Switching Protocols");
    case 200:
        return QStringLiteral("OK");
    case 201:
        return QStringLiteral("Created");
    case 202:
        return QStringLiteral("Accepted");
    case 203:
        return QStringLiteral("Non-Authoritative Information");
    case 204:
        return QStringLiteral("No Content");
    case 205:
        return QStringLiteral("Reset Content");
    case 206:
        return QStringLiteral("Partial Content");
    case 300:
        return QStringLiteral("Multiple Choices");
    case 301:
        return QStringLiteral("Moved Permanently");
    case 302:
        return QStringLiteral("Found");
    case 303:
        return QStringLiteral("See Other");
    case 304:
        return QStringLiteral("Not Modified");
    // 305 and 306 have no case of their own, so they end in the default and give empty text.
    case 307:
        return QStringLiteral("Temporary Redirect");
    case 308:
        return QStringLiteral("Permanent Redirect");
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 402:
        return QStringLiteral("Payment Required");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 406:
        return QStringLiteral("Not Acceptable");
    case 408:
        return QStringLiteral("Request Timeout");
    case 409:
        return QStringLiteral("Conflict");
    case 410:
        return QStringLiteral("Gone");
    case 411:
        return QStringLiteral("Length Required");
    // Servers may send "Payload Too Large" or "Request Entity Too Large" with this code, its
    // earlier names, so compare status codes rather than phrases.
    case 413:
        return QStringLiteral("Content Too Large");
    case 414:
        return QStringLiteral("URI Too Long");
    case 415:
        return QStringLiteral("Unsupported Media Type");
    // Earlier named "Unprocessable Entity", which servers still send.
    case 422:
        return QStringLiteral("Unprocessable Content");
    case 429:
        return QStringLiteral("Too Many Requests");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 501:
        return QStringLiteral("Not Implemented");
    case 502:
        return QStringLiteral("Bad Gateway");
    case 503:
        return QStringLiteral("Service Unavailable");
    case 504:
        return QStringLiteral("Gateway Timeout");
    // Takes the codes without a case, such as 299, and also 0, which a Response holds when no
    // reply arrived. The result is a null QString, so isEmpty() tells a caller that there is no
    // phrase to show.
    default:
        return {};
    }
}

} // namespace plat::http
