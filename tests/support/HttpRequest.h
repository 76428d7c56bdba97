#pragma once
// A request of the HTTP layer as the tests send it to loopback servers.
#include "platform/http/HttpClient.h"

#include <QString>

namespace testsupport {

// A request to url that connects within 2 s and ends within totalTimeoutMs.
inline plat::http::Request RequestFor(const QString& url, int totalTimeoutMs = 5000) {
    plat::http::Request request;
    request.url = url;
    request.connectTimeoutMs = 2000;
    request.totalTimeoutMs = totalTimeoutMs;
    return request;
}

} // namespace testsupport
