#pragma once
// Which documents may call the program through the bridge: those of origins the
// operator opened (a script's URL step or the address field, wherever the navigation
// ended), file: documents, and the origins listed in [Browser] BridgeOrigins
// (blank-separated; "*" trusts every origin).
#include <QString>
#include <QStringList>

// "scheme://host[:port]" of a URL, the port only when it is not the scheme's default;
// "file://" for file: URLs; empty for every other scheme (about:, data:, error pages).
QString OriginOfUrl(const QString& url);

// The origins of the setting (a "*" entry trusts all).
void SetConfiguredBridgeOrigins(const QString& settingValue);
// An origin the operator navigated to.
void TrustOrigin(const QString& origin);
bool IsTrustedOrigin(const QString& origin);

// The origin of each execution context, as the browser reported it.
void NoteContextOrigin(int contextId, const QString& origin);
QString OriginOfContext(int contextId);

// A navigation of the operator is under way: the main frame's next commit marks its
// origin as trusted.
void ExpectOperatorNavigation();
// The main frame committed a document at that URL.
void OnMainFrameCommitted(const QString& url);
QString CurrentMainFrameUrl();

// Forgets everything (tests).
void ResetOriginsForTests();
