#include "browser/BridgeOrigins.h"

#include <QRegularExpression>
#include <QUrl>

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
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString origin = scheme + QStringLiteral("://") + host;
    const int port = u.port();
    const bool defaultPort =
        (scheme == QLatin1String("http") && port == 80) || (scheme == QLatin1String("https") && port == 443);
    if (port >= 0 && !defaultPort)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

void BridgeOrigins::SetConfiguredBridgeOrigins(const QString& settingValue) {
    configured_.clear();
    trustAll_ = false;
    for (const QString& part :
         settingValue.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("*"))
            trustAll_ = true;
        else
            configured_.insert(OriginOfUrl(part).isEmpty() ? part : OriginOfUrl(part));
    }
}

void BridgeOrigins::TrustOrigin(const QString& origin) {
    if (!origin.isEmpty())
        trusted_.insert(origin);
}

bool BridgeOrigins::IsTrustedOrigin(const QString& origin) const {
    if (trustAll_)
        return true;
    if (origin.isEmpty())
        return false;
    if (origin.startsWith(QLatin1String("file:")))
        return true;
    return trusted_.contains(origin) || configured_.contains(origin);
}

void BridgeOrigins::NoteContextOrigin(int contextId, const QString& origin) {
    if (contextId != 0)
        contextOrigins_.insert(contextId, origin);
}

QString BridgeOrigins::OriginOfContext(int contextId) const {
    return contextOrigins_.value(contextId);
}

void BridgeOrigins::ExpectOperatorNavigation() {
    operatorNavigation_ = true;
}

void BridgeOrigins::OnMainFrameCommitted(const QString& url) {
    mainFrameUrl_ = url;
    if (!operatorNavigation_)
        return;
    const QString origin = OriginOfUrl(url);
    if (origin.isEmpty())
        return; // about:blank and the like: the navigation has not arrived yet
    TrustOrigin(origin);
    operatorNavigation_ = false;
}

QString BridgeOrigins::CurrentMainFrameUrl() const {
    return mainFrameUrl_;
}
