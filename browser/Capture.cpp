/*
 * Keeps, for each kind of capture, the id and file path of the requests whose replies are due, and
 * turns a matching reply into a file on disk. AddPendingCapture notes a request under its id;
 * TryWriteCapture later looks up the id of an incoming message, first among the PDF captures and
 * then among the PNG ones, decodes the data and writes it to the stored path. The state is global
 * and no lock guards it, so these functions must not run on two threads at once.
 */
#include "browser/CaptureSlots.h"

#include "platform/files/Files.h"
#include "platform/protect/Protect.h"
#include "platform/text/Exception.h"
#include "shell/Log.h"

int g_PendingPdfId = 0;
QString g_PendingPdfPath;
int g_PendingPngId = 0;
QString g_PendingPngPath;

namespace {

using plat::json::Value;

// Captures asked for before the newest one of their kind, by id.
std::map<int, QString> g_EarlierPdfCaptures;
std::map<int, QString> g_EarlierPngCaptures;

// Points at the globals of one kind, so the same code serves both; a copy of a slot still changes
// the one shared state.
struct CaptureSlot {
    CaptureKind kind;
    int* id;
    QString* path;
    std::map<int, QString>* earlier;
    const char* saved;
    const char* failed;
};

CaptureSlot SlotOf(CaptureKind kind) {
    if (kind == CaptureKind::Pdf)
        return {CaptureKind::Pdf,      &g_PendingPdfId, &g_PendingPdfPath,
                &g_EarlierPdfCaptures, "PDF saved: ",   "printBackground save failed: "};
    return {CaptureKind::Png,      &g_PendingPngId, &g_PendingPngPath,
            &g_EarlierPngCaptures, "PNG saved: ",   "captureScreenshot save failed: "};
}

bool NewestWaits(const CaptureSlot& slot) {
    return *slot.id != 0 && !slot.path->isEmpty();
}

// Writes the capture when the reply carries its data; true when the message is done.
bool tryWriteCapture(const Value& message, const CaptureSlot& slot) {
    const Value* idValue = message.find(u"id");
    if (!idValue)
        return false;
    bool ok = false;
    const int id = idValue->text().toInt(&ok);
    if (!ok || id == 0)
        return false;
    // With 8 as the newest and 7 among the earlier ones, a reply with id 7 is written to the path
    // stored for 7 and leaves the slot of 8 untouched.
    const bool newest = NewestWaits(slot) && id == *slot.id;
    const auto earlier = slot.earlier->find(id);
    if (!newest && earlier == slot.earlier->end())
        return false;
    const QString path = newest ? *slot.path : earlier->second;

    // The browser answers each request once: whatever this reply carries, the capture is
    // over, and the next capture of its kind may go out.
    const auto finish = [&] {
        if (newest) {
            *slot.id = 0;
            slot.path->clear();
        } else {
            slot.earlier->erase(earlier);
        }
        // The entry is already gone here, so whatever this call starts no longer finds the capture
        // waiting.
        OnCaptureReplied(slot.kind, id);
    };
    const Value* result = message.find(u"result");
    const Value* data = (result && result->isObject()) ? result->find(u"data") : nullptr;
    if (!data || !data->isString()) {
        finish();
        return false; // an error reply goes on as an ordinary reply
    }
    // Bad Base64 and a failed write both end as one log line; the capture is finished all the same
    // and is not tried again.
    try {
        const auto bytes = plat::Base64DecodeStrict(data->stringValue());
        if (!bytes)
            throw plat::Exception(QStringLiteral("invalid Base64 data"));
        QString error;
        if (!plat::WriteFileAtomic(path, *bytes, &error))
            throw plat::Exception(error.isEmpty() ? QStringLiteral("cannot write ") + path : error);
        WriteLog(QString::fromUtf8(slot.saved) + path);
    } catch (const plat::Exception& e) {
        WriteLog(QString::fromUtf8(slot.failed) + e.message());
    }
    finish();
    return true;
}

} // namespace

void AddPendingCapture(CaptureKind kind, int id, const QString& path) {
    const CaptureSlot slot = SlotOf(kind);
    // Adding 8 while 7 waits moves 7 with its path to the earlier ones; adding 7 again just
    // replaces its path.
    if (NewestWaits(slot) && *slot.id != id)
        (*slot.earlier)[*slot.id] = *slot.path;
    slot.earlier->erase(id);
    *slot.id = id;
    *slot.path = path;
}

void RemovePendingCapture(CaptureKind kind, int id) {
    const CaptureSlot slot = SlotOf(kind);
    // The slot is left empty; no earlier capture moves up into it.
    if (*slot.id == id) {
        *slot.id = 0;
        slot.path->clear();
    }
    slot.earlier->erase(id);
}

std::map<int, QString> PendingCaptures(CaptureKind kind) {
    const CaptureSlot slot = SlotOf(kind);
    std::map<int, QString> all = *slot.earlier;
    if (NewestWaits(slot))
        all[*slot.id] = *slot.path;
    return all;
}

void ClearPendingCaptures() {
    for (const CaptureKind kind : {CaptureKind::Pdf, CaptureKind::Png}) {
        const CaptureSlot slot = SlotOf(kind);
        *slot.id = 0;
        slot.path->clear();
        slot.earlier->clear();
    }
}

bool TryWriteCapture(const plat::json::Value& message) {
    if (tryWriteCapture(message, SlotOf(CaptureKind::Pdf)))
        return true;
    return tryWriteCapture(message, SlotOf(CaptureKind::Png));
}
