#pragma once
// Handling of every DevTools message that the routing does not take itself.
#include "platform/json/Json.h"

#include <QMap>
#include <QString>

class TForm1;

extern QString g_MainFrameId;
extern int g_mainContextId;
extern int g_ExecContextId;
extern QMap<int, bool> g_BridgeContexts;

// parsed, when given, is the message already parsed by the caller.
void ProcessCDPMessage(TForm1* form, const QString& text, const plat::json::Value* parsed = nullptr);
void OnNativeHostPayload(TForm1* form, const QString& payload);
void InstallBridgeForContext(const QString& sessionId, int contextId);
