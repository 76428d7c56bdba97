#include "filings/ServiceGet.h"

#include "chat/ChatSettings.h"
#include "platform/http/Download.h"
#include "platform/text/Exception.h"
#include "platform/ui/BusyCursor.h"

namespace {

// The download as a reply without a body: a status other than 200 is a reply like any other, and
// a failure keeps its text (a file that cannot be written with its path); only a cancelled one
// keeps its kind, for the note that the program is closing.
plat::http::Response DownloadInto(const plat::http::Request& request, const FilingsGet& get,
                                  const plat::http::CancelCheck& cancelled) {
    plat::http::RemoveLeftoverPartFiles(get.file);
    using plat::http::DownloadError;
    const plat::http::DownloadResult result =
        plat::http::Download(request, get.file, cancelled, plat::http::DownloadLimits{get.maxFileBytes, 200});
    plat::http::Response response;
    response.status = result.status;
    switch (result.error) {
    case DownloadError::None:
    case DownloadError::Status:
        break;
    case DownloadError::Cancelled:
        response.error = plat::http::Error::Cancelled;
        break;
    case DownloadError::File:
        response.error = plat::http::Error::Transfer;
        response.errorText = QStringLiteral("Cannot create file \"%1\". %2").arg(get.file, result.errorText);
        break;
    default:
        response.error = plat::http::Error::Transfer;
        response.errorText = result.errorText;
        break;
    }
    return response;
}

} // namespace

std::optional<QByteArray> GetFromFilings(const plat::http::Request& request, const FilingsGet& get,
                                         const plat::http::CancelCheck& cancelled, const NoteLine& log) {
    // The busy cursor while the request blocks the window's thread, the windows painted meanwhile.
    const plat::BlockingCall call(cancelled);
    const plat::http::Response response = get.file.isEmpty() ? plat::http::Get(request, call.Check())
                                                             : DownloadInto(request, get, call.Check());
    if (!response.ok())
        throw plat::Exception(RequestFailureText(response));
    if (response.status != 200) {
        log(get.label + QStringLiteral(" HTTP=") + QString::number(response.status));
        return std::nullopt;
    }
    return response.body;
}
