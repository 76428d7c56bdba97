/*
 * Splits a WebSocket URL by position alone: scheme prefix, then everything up to the first slash,
 * then an optional port. ParseWsUrl sets the defaults first and overwrites them as parts are
 * found; IsSecureWsUrl supplies its test for the secure scheme.
 */
#include "platform/websocket/WsUrl.h"

namespace plat {
namespace {

// ASCII-only case-insensitive prefix test: only "W" and "S" lower-case to the scheme's letters.
bool StartsWithNoCase(const QString& text, QLatin1StringView prefix) {
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        QChar c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
        if (c != QLatin1Char(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

bool IsSecureWsUrl(const QString& url) {
    return StartsWithNoCase(url, QLatin1StringView("wss://"));
}

bool ParseWsUrl(const QString& url, QString& host, quint16& port, QString& path) {
    host.clear();
    path = QStringLiteral("/");
    port = 80;

    QString rest;
    if (StartsWithNoCase(url, QLatin1StringView("ws://"))) {
        rest = url.mid(5);
    } else if (IsSecureWsUrl(url)) {
        rest = url.mid(6);
        port = 443;
    } else {
        rest = url;
    }

    QString authority = rest;
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        authority = rest.left(slash);
        path = rest.mid(slash);
    }

    const qsizetype colon = authority.indexOf(u':');
    if (colon >= 0) {
        host = authority.left(colon);
        bool ok = false;
        const int value = authority.mid(colon + 1).toInt(&ok, 10);
        if (ok && value >= 1 && value <= 65535)
            port = static_cast<quint16>(value);
    } else {
        host = authority;
    }
    return !host.isEmpty();
}

} // namespace plat
