/*
 * Holds the shared connection and address; sending uses the connection passed in.
 */
#include "browser/Transport.h"

plat::WsConnection g_CDPSocket;
QString g_WsUrl;

void SendCDP(const plat::WsConnection& connection, const QString& request) {
    plat::WS_Send(connection, request);
}
