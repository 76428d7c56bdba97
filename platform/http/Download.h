#pragma once
// A GET straight into a file. The body streams into a temporary file beside the target, which
// replaces the target only when the whole body has arrived with a status below 400, so a failed
// download never changes or empties an earlier file. Nothing throws.
#include "platform/http/HttpClient.h"

#include <QString>
#include <functional>

namespace plat::http {

enum class DownloadError {
    None,
    Setup,   // libcurl could not be set up
    Request, // no answer: not an http/https URL, host not found, refused, TLS, time-out before the answer
    Status,  // the final response has a status of 400 or more, or not the one asked for; nothing was written
    Receive, // the body broke off: connection lost, stalled past the low-speed limit, past maxBytes, ...
    File,    // the temporary file could not be created or written, or not renamed over the target
    Cancelled, // the caller's cancel check said stop; the temporary file is removed
};

struct DownloadResult {
    DownloadError error = DownloadError::None;
    QString errorText; // empty when error is None
    int status = 0;    // status of the final response; 0 when none arrived
    qint64 bytes = 0;  // body bytes received into the file
    bool ok() const { return error == DownloadError::None; }
};

// What a caller may ask of a download besides its request.
struct DownloadLimits {
    // Above 0: a longer body fails with Receive and the text "response body larger than N bytes",
    // an announced Content-Length before any byte is written.
    qint64 maxBytes = 0;
    // Above 0: a final response of any other status fails with Status before a byte is written.
    int onlyStatus = 0;
};

// Downloads request.url into targetPath, whose folder must exist; maxBodyBytes does not apply,
// since the body is never held in memory (limits.maxBytes caps the file). A link at the target is replaced at
// its destination, and an existing file keeps its permissions. cancelled, when given, is asked while the
// transfer runs (several times a second while data flows, about once a second while it stalls); true ends the
// transfer.
DownloadResult Download(const Request& request, const QString& targetPath,
                        const std::function<bool()>& cancelled = {}, const DownloadLimits& limits = {});

// Removes the temporary files that downloads into targetPath left behind when their process was
// killed. Only for a target that no running download writes to.
void RemoveLeftoverPartFiles(const QString& targetPath);

} // namespace plat::http
