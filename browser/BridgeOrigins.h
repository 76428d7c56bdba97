#pragma once
// Which documents may call the program through the bridge: those of origins the
// operator opened (a script's URL step or the address field, wherever the navigation
// ended), file: documents, and the origins listed in [Browser] BridgeOrigins
// (blank-separated; "*" trusts every origin).
#include <QMap>
#include <QSet>
#include <QString>

// "scheme://host[:port]" of a URL, the port only when it is not the scheme's default;
// "file://" for file: URLs; empty for every other scheme (about:, data:, error pages).
QString OriginOfUrl(const QString& url);

class BridgeOrigins {
  public:
    // The origins of the setting (a "*" entry trusts all).
    void SetConfiguredBridgeOrigins(const QString& settingValue);
    // An origin the operator navigated to.
    void TrustOrigin(const QString& origin);
    bool IsTrustedOrigin(const QString& origin) const;

    // The origin of each execution context, as the browser reported it.
    void NoteContextOrigin(int contextId, const QString& origin);
    QString OriginOfContext(int contextId) const;

    // A navigation of the operator is under way: the main frame's next commit marks its
    // origin as trusted.
    void ExpectOperatorNavigation();
    // The main frame committed a document at that URL.
    void OnMainFrameCommitted(const QString& url);
    QString CurrentMainFrameUrl() const;

  private:
    QSet<QString> trusted_;
    QSet<QString> configured_;
    bool trustAll_ = false;
    QMap<int, QString> contextOrigins_;
    bool operatorNavigation_ = false;
    QString mainFrameUrl_;
};
