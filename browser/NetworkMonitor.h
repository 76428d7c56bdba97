#pragma once
// The page's network requests, kept by request id and shown in the grid.
#include "browser/NetworkGrid.h"
#include "platform/json/Json.h"

#include <QString>
#include <map>

// One request as the four network events describe it.
struct NetRequest {
    QString requestId;
    QString loaderId;
    QString frameId;
    QString url;
    QString host;
    QString method;
    QString resourceType;
    QString initiatorType;
    qint32 status = 0;
    QString mimeType;
    QString remoteIPAddress;
    double encodedDataLength = 0.0;
    QString state; // "Request", "Response", "Finished" or "Failed"
    QString errorText;
};

// The page's requests since the last navigation and their rows in the grid it is given.
class NetworkMonitor {
  public:
    explicit NetworkMonitor(RequestGridView* grid = nullptr) : grid(grid) {}

    // The grid the rows go to; null when the window has none.
    RequestGridView* grid = nullptr;
    // The requests since the last navigation, by request id (exact, case-sensitive).
    std::map<QString, NetRequest> NetRequests;

    // Removes every request; each navigation calls it before it resets the grid.
    void ClearNetRequests();
    // The grid's titles and one empty row (see NetworkGrid).
    void SetupNetworkGrid();
    void ResetNetworkGrid();

    // Each handler takes the whole parsed event message, reads "params" itself, and raises
    // nothing: a failure is logged under the handler's name.
    void HandleNetworkRequestWillBeSent(const plat::json::Value& message);
    void HandleNetworkResponseReceived(const plat::json::Value& message);
    void HandleNetworkLoadingFinished(const plat::json::Value& message);
    void HandleNetworkLoadingFailed(const plat::json::Value& message);

    // The first grid row (1 or more) whose request-id cell equals the id exactly, or -1.
    // Throws plat::Exception when there is no grid.
    int FindGridRowByRequestId(const QString& requestId);
    // Writes the request's row, adding one when the request has none yet. Throws
    // plat::Exception when there is no grid.
    void UpdateNetworkGridRow(const NetRequest& request);

  private:
    RequestGridView* gridOrThrow() const;
    NetRequest storedOrDefault(const QString& id) const;
    void store(const NetRequest& request);

    NetworkGrid rows_;
};

// The host part of a URL in lower case (ASCII letters only), without scheme, path or port.
QString HostFromUrl(const QString& url);
