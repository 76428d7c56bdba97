#pragma once
// The one DevTools connection and sending on it.
#include "platform/websocket/WsConnection.h"

#include <QString>

extern plat::WsConnection g_CDPSocket;
extern QString g_WsUrl;

// Sends a request without waiting for its reply; throws "WinHttpWebSocketSend failed".
void SendCDP(const plat::WsConnection& connection, const QString& request);
