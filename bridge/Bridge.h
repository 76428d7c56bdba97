#pragma once
// The dispatcher of page-script calls that arrive through the nativeHost binding.
#include <QString>

void OnBindingCalled(const QString& sessionId, const QString& payload);

// Settles the page's promise of the call: window.__external_resolve(id, ok, payload).
void SendBridgeAnswer(const QString& sessionId, const QString& id, bool ok, const QString& payloadJson);
