// The file download action: a URL fetched into a file while the call runs.
#include "browser/Download.h"

#include "browser/ActionPaths.h"
#include "core/Log.h"
#include "platform/files/Files.h"
#include "platform/http/Download.h"
#include "platform/process/Termination.h"
#include "platform/text/Exception.h"

namespace {

// Time-outs: a connection must be made within 30 s; a transfer that stalls (under 1 byte a
// second on average for 60 s, the wait for the answer included) is given up; and the whole
// transfer ends after 15 minutes, since the window handles nothing while it runs.
constexpr int kConnectTimeoutMs = 30000;
constexpr int kTotalTimeoutMs = 15 * 60 * 1000;
constexpr int kLowSpeedBytesPerSec = 1;
constexpr int kLowSpeedTimeS = 60;

} // namespace

void DownloadFile(const QString& url, const QString& path, const QString& programFolder) {
    try {
        if (url.isEmpty() || path.isEmpty()) {
            WriteLog(QStringLiteral("DownloadFile: empty url or filename"));
            return;
        }
        QString target = actionpaths::NormalizeSeparators(path);
        if (actionpaths::FolderPart(target).isEmpty()) {
            const QString out = actionpaths::JoinPath(programFolder, QStringLiteral("out"));
            if (!plat::DirExists(out))
                plat::ForceDirectories(out);
            target = actionpaths::JoinPath(out, target);
        }

        plat::http::Request request;
        request.url = url;
        request.userAgent = "Calvindre/1.0";
        request.connectTimeoutMs = kConnectTimeoutMs;
        request.totalTimeoutMs = kTotalTimeoutMs;
        request.lowSpeedBytesPerSec = kLowSpeedBytesPerSec;
        request.lowSpeedTimeS = kLowSpeedTimeS;
        request.followRedirects = true; // to http and https only
        // A close request (a signal) cannot reach the blocked window: the transfer asks for it.
        const plat::http::DownloadResult result =
            plat::http::Download(request, target, [] { return plat::TerminationRequested(); });

        using plat::http::DownloadError;
        switch (result.error) {
        case DownloadError::None:
            WriteLog(QStringLiteral("DownloadFile OK: ") + target);
            return;
        case DownloadError::Setup:
            WriteLog(QStringLiteral("DownloadFile: InternetOpen failed"));
            return;
        case DownloadError::Request:
            WriteLog(QStringLiteral("DownloadFile: InternetOpenUrl failed: ") + url);
            return;
        case DownloadError::Status:
            WriteLog(QStringLiteral("DownloadFile: HTTP status ") + QString::number(result.status));
            break;
        case DownloadError::Receive:
            WriteLog(QStringLiteral("DownloadFile: InternetReadFile failed"));
            break;
        case DownloadError::File:
            WriteLog(QStringLiteral("DownloadFile: write failed: ") + result.errorText);
            break;
        case DownloadError::Cancelled:
            WriteLog(QStringLiteral("DownloadFile: cancelled, the program is closing"));
            break;
        }
        WriteLog(QStringLiteral("DownloadFile failed: ") + url);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("DownloadFile exception: ") + e.message());
    }
}
