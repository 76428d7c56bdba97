#pragma once
// The page's network requests, kept by request id and shown in the grid.
#include "platform/json/Json.h"

#include <QString>
#include <map>

class TForm1;

// One request as the four network events describe it.
struct NetRequest {
    QString requestId;
    QString loaderId;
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

// The requests since the last navigation, by request id (exact, case-sensitive).
extern std::map<QString, NetRequest> g_NetRequests;

// Removes every request; each navigation calls it before it resets the grid.
void ClearNetRequests();

// Each handler takes the whole parsed event message, reads "params" itself, and raises
// nothing: a failure is logged under the handler's name.
void HandleNetworkRequestWillBeSent(TForm1* form, const plat::json::Value& message);
void HandleNetworkResponseReceived(TForm1* form, const plat::json::Value& message);
void HandleNetworkLoadingFinished(TForm1* form, const plat::json::Value& message);
void HandleNetworkLoadingFailed(TForm1* form, const plat::json::Value& message);

// The host part of a URL in lower case (ASCII letters only), without scheme, path or port.
QString HostFromUrl(const QString& url);
// The first grid row (1 or more) whose request-id cell equals the id exactly, or -1.
// Throws plat::Exception when the window has no grid.
int FindGridRowByRequestId(TForm1* form, const QString& requestId);
// Writes the request's row, adding one when the request has none yet. Throws
// plat::Exception when the window has no grid.
void UpdateNetworkGridRow(TForm1* form, const NetRequest& request);
