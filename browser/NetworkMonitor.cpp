#include "browser/NetworkMonitor.h"

#include "core/JsonText.h"
#include "core/Log.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <exception>

using plat::json::Value;

void NetworkMonitor::ClearNetRequests() {
    NetRequests.clear();
}

void NetworkMonitor::SetupNetworkGrid() {
    rows_.SetupNetworkGrid(grid);
}

void NetworkMonitor::ResetNetworkGrid() {
    rows_.ResetNetworkGrid(grid);
}

RequestGridView* NetworkMonitor::gridOrThrow() const {
    if (!grid)
        throw plat::Exception(QStringLiteral("The network grid does not exist"));
    return grid;
}

// The stored record of the id, or a default record when there is none.
NetRequest NetworkMonitor::storedOrDefault(const QString& id) const {
    // Returns a copy, so a handler's changes reach the map only through store.
    const auto it = NetRequests.find(id);
    return it != NetRequests.end() ? it->second : NetRequest{};
}

// Replaces the whole record under its own requestId, so a handler that starts from a default
// record must set the id first.
void NetworkMonitor::store(const NetRequest& request) {
    NetRequests.insert_or_assign(request.requestId, request);
}

namespace {

// Shortest general form with up to 15 significant digits, always with "." so the text
// means the same whatever the user's locale; a whole number has no decimal point.
QString sizeText(double size) {
    // Zero or less gives an empty cell. 1536.0 becomes "1536"; from 1e15 on, 15 digits no longer
    // suffice and the exponent form appears.
    return size > 0 ? QString::number(size, 'g', 15) : QString();
}

// The frame every handler shares: no "params" object means no effect; the request id is
// read as text (missing: empty); any failure is logged under the handler's name.
template <typename Steps> void runHandler(const char* name, const Value& message, Steps steps) {
    try {
        const Value* params = JsonMemberObject(&message, QStringLiteral("params"));
        if (!params)
            return;
        steps(params, JsonMemberText(params, QStringLiteral("requestId")));
    } catch (const plat::Exception& e) {
        WriteLog(QString::fromLatin1(name) + QStringLiteral(" Error: ") + e.message());
    } catch (const std::exception& e) {
        WriteLog(QString::fromLatin1(name) + QStringLiteral(" Error: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

QString HostFromUrl(const QString& url) {
    QString host = url;
    const qsizetype scheme = host.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        host.truncate(slash);
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        host.truncate(colon);
    for (QChar& c : host)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return host;
}

int NetworkMonitor::FindGridRowByRequestId(const QString& requestId) {
    return rows_.FindNetworkGridRow(gridOrThrow(), requestId);
}

void NetworkMonitor::UpdateNetworkGridRow(const NetRequest& request) {
    RequestGridView* grid = gridOrThrow();
    int row = rows_.FindNetworkGridRow(grid, request.requestId);
    if (row < 0) {
        // The set-up leaves one empty row below the titles; the first request takes it.
        if (grid->RowCount() == 2 && plat::TrimControl(grid->CellText(1, kRequestIdColumn)).isEmpty())
            row = 1;
        else
            row = rows_.AppendNetworkGridRow(grid);
    }
    const QString state = request.state == QLatin1String("Failed") && !request.errorText.isEmpty()
                              ? QStringLiteral("Failed: ") + request.errorText
                              : request.state;
    const QString cells[kNetworkGridColumns] = {QString::number(row),
                                                state,
                                                request.method,
                                                request.status >= 1 ? QString::number(request.status)
                                                                    : QString(),
                                                request.resourceType,
                                                request.host,
                                                request.url,
                                                request.mimeType,
                                                request.remoteIPAddress,
                                                sizeText(request.encodedDataLength),
                                                request.requestId};
    for (int c = 0; c < kNetworkGridColumns; ++c)
        rows_.SetNetworkGridCell(grid, row, c, cells[c]);
}

void NetworkMonitor::HandleNetworkRequestWillBeSent(const Value& message) {
    runHandler("HandleNetworkRequestWillBeSent", message, [this](const Value* params, const QString& id) {
        const QString loaderId = JsonMemberText(params, QStringLiteral("loaderId"));
        const QString type = JsonMemberText(params, QStringLiteral("type"));
        const Value* request = JsonMemberObject(params, QStringLiteral("request"));
        if (!request)
            return;
        // A repeated event for the same id (a redirect) starts the request afresh.
        NetRequest r;
        r.requestId = id;
        r.loaderId = loaderId;
        r.frameId = JsonMemberText(params, QStringLiteral("frameId"));
        r.url = JsonMemberText(request, QStringLiteral("url"));
        r.host = HostFromUrl(r.url);
        r.method = JsonMemberText(request, QStringLiteral("method"));
        r.resourceType = type;
        r.initiatorType =
            JsonMemberText(JsonMemberObject(params, QStringLiteral("initiator")), QStringLiteral("type"));
        r.status = 0;
        r.state = QStringLiteral("Request");
        r.encodedDataLength = 0.0;
        store(r);
        UpdateNetworkGridRow(r);
    });
}

void NetworkMonitor::HandleNetworkResponseReceived(const Value& message) {
    runHandler("HandleNetworkResponseReceived", message, [this](const Value* params, const QString& id) {
        const QString loaderId = JsonMemberText(params, QStringLiteral("loaderId"));
        const Value* response = JsonMemberObject(params, QStringLiteral("response"));
        if (!response)
            return;
        // When no record exists, for example because the list was cleared after the request was
        // sent, the row is built from the response alone and its method and type stay empty.
        NetRequest r = storedOrDefault(id);
        r.requestId = id;
        r.loaderId = loaderId;
        r.state = QStringLiteral("Response");
        r.url = JsonMemberText(response, QStringLiteral("url"));
        // The URL is replaced by the response's, but a host already taken from the request is
        // kept.
        if (r.host.isEmpty())
            r.host = HostFromUrl(r.url);
        r.status = JsonMemberInt(response, QStringLiteral("status"));
        r.mimeType = JsonMemberText(response, QStringLiteral("mimeType"));
        r.remoteIPAddress = JsonMemberText(response, QStringLiteral("remoteIPAddress"));
        store(r);
        UpdateNetworkGridRow(r);
    });
}

void NetworkMonitor::HandleNetworkLoadingFinished(const Value& message) {
    runHandler("HandleNetworkLoadingFinished", message, [this](const Value* params, const QString& id) {
        const auto it = NetRequests.find(id);
        // An unknown id is ignored here, unlike in the response and failure handlers. A late
        // finish for a request already cleared therefore adds no row to the new list.
        if (it == NetRequests.end())
            return;
        NetRequest r = it->second;
        r.state = QStringLiteral("Finished");
        r.encodedDataLength = JsonMemberFloat(params, QStringLiteral("encodedDataLength"));
        store(r);
        UpdateNetworkGridRow(r);
    });
}

void NetworkMonitor::HandleNetworkLoadingFailed(const Value& message) {
    runHandler("HandleNetworkLoadingFailed", message, [this](const Value* params, const QString& id) {
        // A failure for an unknown id still gets a record, so it shows as a row with little more
        // than its number, state and request id. For a known id the URL, method and other fields
        // gathered so far are kept.
        NetRequest r = storedOrDefault(id);
        r.requestId = id;
        r.state = QStringLiteral("Failed");
        r.errorText = JsonMemberText(params, QStringLiteral("errorText"));
        store(r);
        UpdateNetworkGridRow(r);
    });
}
