#pragma once
// Page captures whose data has been asked for and not yet written.
#include "platform/json/Json.h"

#include <QString>

extern int g_PendingPdfId;
extern QString g_PendingPdfPath;
extern int g_PendingPngId;
extern QString g_PendingPngPath;

// Writes the capture file when the reply carries a pending capture's data; true when
// the message needs no further handling.
bool TryWriteCapture(const plat::json::Value& message);
