#pragma once
// Requests that wait for their replies while the main window keeps handling messages.
#include "platform/websocket/WsConnection.h"

#include <QString>

// Registers the id, sends, and handles window messages until the reply with that id
// arrives or the time-out passes ({"error":"timeout"}). Throws when the send fails.
QString SendAndWait(const plat::WsConnection& connection, int id, const QString& request, int timeoutMs);
// Completes the waiting entry of the reply's id; other replies are dropped.
void HandleCDPResponse(const QString& message);

// Waits in progress (nested waits count each).
int ActiveWaits();
// Counts a loop that handles window messages while it waits, so that a close arriving
// inside it is put off until the loop has returned. Such a loop ends once
// WaitsAbandoned() is true.
class NestedWait {
  public:
    NestedWait();
    ~NestedWait();
    NestedWait(const NestedWait&) = delete;
    NestedWait& operator=(const NestedWait&) = delete;
};
// Ends every wait at once (closing the window while waits are nested): they return the
// time-out reply without handling further messages.
void AbandonWaits();
bool WaitsAbandoned();
// A new main window starts with waits allowed again.
void AllowWaits();

inline const char* const kTimeoutReply = "{\"error\":\"timeout\"}";
