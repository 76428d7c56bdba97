#pragma once
// Page captures whose data has been asked for and not yet written. Every capture waits, by its
// message id, until its reply has been written to its own file: the slot of a kind holds the
// newest request, and earlier requests of that kind keep waiting beside it.
#include "platform/json/Json.h"

#include <QString>
#include <map>

// The newest PDF and PNG capture; id 0 or an empty path = none.
extern int g_PendingPdfId;
extern QString g_PendingPdfPath;
extern int g_PendingPngId;
extern QString g_PendingPngPath;

enum class CaptureKind { Pdf, Png };

// Notes a requested capture: it becomes the newest of its kind, and the one before it keeps
// waiting for its own reply.
void AddPendingCapture(CaptureKind kind, int id, const QString& path);
// Forgets a capture whose request never left, so that nothing waits for its reply.
void RemovePendingCapture(CaptureKind kind, int id);
// Every capture of the kind that still waits for its reply, by id (the newest included).
std::map<int, QString> PendingCaptures(CaptureKind kind);
// The browser makes one capture of a kind at a time (a second printToPDF while one runs
// loses the first), so the requests of a kind go out one after another: the next when
// the reply of the one before has arrived.
void OnCaptureReplied(CaptureKind kind, int id);

// Forgets every waiting capture (tests).
void ClearPendingCaptures();

// Writes the capture file when the reply carries a waiting capture's data; true when the message
// needs no further handling (written, or the write failed and was logged). A reply without data
// (an error) ends its capture and goes on as an ordinary reply.
bool TryWriteCapture(const plat::json::Value& message);
