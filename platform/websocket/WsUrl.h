#pragma once
// Splitting a ws:// or wss:// URL into host, port and path.
#include <QString>
#include <QtGlobal>

namespace plat {

// Host, port and path of the URL. The scheme is optional ("ws://" port 80, "wss://" port 443,
// none port 80, compared without regard to case); the path runs from the first "/" after the
// scheme (query included) and is "/" when there is none; a ":" in the authority separates a
// decimal port, used only when it lies in 1..65535. True when the host is not empty. The outputs
// are always written.
bool ParseWsUrl(const QString& url, QString& host, quint16& port, QString& path);

// True when the URL begins with "wss://" in any letter case.
bool IsSecureWsUrl(const QString& url);

} // namespace plat
