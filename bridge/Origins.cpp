/*
 * Decides which documents may use the bridge, from state held in this file.
 * ExpectOperatorNavigation arms a flag, and OnMainFrameCommitted then adds the origin the
 * navigation reached; the setting fills a second set. Contexts are noted with their origins, so
 * OriginOfContext can supply what IsTrustedOrigin tests.
 */
#include "bridge/Origins.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

QSet<QString> g_trusted;
// Kept apart from the navigated origins, so reading the setting again replaces these and leaves
// the others.
QSet<QString> g_configured;
bool g_trustAll = false;
QMap<int, QString> g_contextOrigins;
bool g_operatorNavigation = false;
QString g_mainFrameUrl;

} // namespace

QString OriginOfUrl(const QString& url) {
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return QStringLiteral("file://");
    // Only web documents have an origin the operator can trust; error pages, about:
    // and data: documents have none.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || u.host().isEmpty())
        return {};
    // The browser writes hosts in their ASCII form and IPv6 addresses in brackets.
    QString host = u.host(QUrl::EncodeUnicode).toLower();
    // QUrl gives an IPv6 host without brackets; they are put back so that the text equals the
    // browser's form and a port can follow.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString origin = scheme + QStringLiteral("://") + host;
    const int port = u.port();
    // The port is -1 when the URL names none. For https, 443 is dropped and 8443 is kept, so both
    // spellings of a default port compare equal.
    const bool defaultPort =
        (scheme == QLatin1String("http") && port == 80) || (scheme == QLatin1String("https") && port == 443);
    if (port >= 0 && !defaultPort)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

void SetConfiguredBridgeOrigins(const QString& settingValue) {
    g_configured.clear();
    g_trustAll = false;
    for (const QString& part :
         settingValue.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // A full URL is cut down to its origin; an entry that has none is kept as written and
        // matches only an identical origin.
        if (part == QLatin1String("*"))
            g_trustAll = true;
        else
            g_configured.insert(OriginOfUrl(part).isEmpty() ? part : OriginOfUrl(part));
    }
}

void TrustOrigin(const QString& origin) {
    if (!origin.isEmpty())
        g_trusted.insert(origin);
}

bool IsTrustedOrigin(const QString& origin) {
    // Tested before the empty check, so "*" also accepts documents without an origin.
    if (g_trustAll)
        return true;
    if (origin.isEmpty())
        return false;
    if (origin.startsWith(QLatin1String("file:")))
        return true;
    return g_trusted.contains(origin) || g_configured.contains(origin);
}

void NoteContextOrigin(int contextId, const QString& origin) {
    // Context 0 is not recorded; a repeated id takes the newer origin.
    if (contextId != 0)
        g_contextOrigins.insert(contextId, origin);
}

QString OriginOfContext(int contextId) {
    // An unknown context gives the empty origin, which is refused unless "*" is set.
    return g_contextOrigins.value(contextId);
}

void ExpectOperatorNavigation() {
    g_operatorNavigation = true;
}

void OnMainFrameCommitted(const QString& url) {
    // The address is noted for every commit, whoever started the navigation.
    g_mainFrameUrl = url;
    if (!g_operatorNavigation)
        return;
    const QString origin = OriginOfUrl(url);
    if (origin.isEmpty())
        return; // about:blank and the like: the navigation has not arrived yet
    TrustOrigin(origin);
    // One commit with an origin uses up the flag, so a later navigation by the page itself adds
    // nothing.
    g_operatorNavigation = false;
}

QString CurrentMainFrameUrl() {
    return g_mainFrameUrl;
}

void ResetOriginsForTests() {
    g_trusted.clear();
    g_configured.clear();
    g_trustAll = false;
    g_contextOrigins.clear();
    g_operatorNavigation = false;
    g_mainFrameUrl.clear();
}
