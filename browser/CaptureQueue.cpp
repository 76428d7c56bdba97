/*
 * Sends capture requests to the browser one at a time per kind and writes each reply to the file
 * it was asked for. RequestCapture settles the path, notes the capture as pending, queues the
 * request text and calls sendNext; TryWriteCapture matches a reply by id, saves it and, through
 * OnCaptureReplied, lets the next request go. Two records run side by side: the pending captures
 * say which files are still due, and the send queue says which request is out. A request whose
 * capture is no longer pending is skipped when its turn comes.
 */
#include "browser/CaptureQueue.h"

#include "browser/ActionPaths.h"
#include "browser/DevToolsConnection.h"
#include "browser/PageSession.h"
#include "browser/ReplyId.h"
#include "core/JsonText.h"
#include "core/Log.h"
#include "core/ProgramFolders.h"
#include "platform/files/Files.h"
#include "platform/protect/Protect.h"
#include "platform/text/Exception.h"

#include <QTimer>

using plat::json::Value;

CaptureQueue::CaptureQueue(DevToolsConnection& connection, const PageSession& page,
                           const ProgramFolders& folders)
    : connection_(connection), page_(page), folders_(folders) {}

CaptureQueue::Slot CaptureQueue::SlotOf(CaptureKind kind) {
    if (kind == CaptureKind::Pdf)
        return {CaptureKind::Pdf, &PendingPdfId, &PendingPdfPath,
                &earlierPdf_,     "PDF saved: ", "printBackground save failed: ",
                "SaveToPDF"};
    return {CaptureKind::Png, &PendingPngId, &PendingPngPath,
            &earlierPng_,     "PNG saved: ", "captureScreenshot save failed: ",
            "SaveToPNG"};
}

namespace {

bool newestWaits(int id, const QString& path) {
    return id != 0 && !path.isEmpty();
}

} // namespace

// Writes the capture when the reply carries its data; true when the message is done.
bool CaptureQueue::tryWriteCapture(const Value& message, const Slot& slot) {
    int id = 0;
    // Id 0 marks an empty slot, so a message carrying it cannot belong to a capture.
    if (!ReplyIdOf(message, &id) || id == 0)
        return false;
    const bool newest = newestWaits(*slot.id, *slot.path) && id == *slot.id;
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
        // This may send the next request at once, so the finished capture is taken out of the
        // records first.
        OnCaptureReplied(slot.kind, id);
    };
    const Value* result = message.find(u"result");
    const Value* data = (result && result->isObject()) ? result->find(u"data") : nullptr;
    if (!data || !data->isString()) {
        // An error reply frees the queue too; otherwise the next capture would wait for the time
        // limit.
        finish();
        return false; // an error reply goes on as an ordinary reply
    }
    try {
        // The decoding is strict: damaged data raises the exception below and is logged instead of
        // being written as a broken file.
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

void CaptureQueue::AddPendingCapture(CaptureKind kind, int id, const QString& path) {
    const Slot slot = SlotOf(kind);
    // The slot holds one capture, so the one before it moves to the map. Requests 7, 8 and 9 in a
    // row leave 9 in the slot and 7 and 8 in the map, each with its own path.
    if (newestWaits(*slot.id, *slot.path) && *slot.id != id)
        (*slot.earlier)[*slot.id] = *slot.path;
    slot.earlier->erase(id);
    *slot.id = id;
    *slot.path = path;
}

// Touches the pending records alone; the queued request and inFlight stay as they are, and
// sendNext and RequestCapture sort them out later.
void CaptureQueue::RemovePendingCapture(CaptureKind kind, int id) {
    const Slot slot = SlotOf(kind);
    if (*slot.id == id) {
        *slot.id = 0;
        slot.path->clear();
    }
    slot.earlier->erase(id);
}

std::map<int, QString> CaptureQueue::PendingCaptures(CaptureKind kind) const {
    const Slot slot = SlotOf(kind);
    std::map<int, QString> all = *slot.earlier;
    if (newestWaits(*slot.id, *slot.path))
        all[*slot.id] = *slot.path;
    return all;
}

// Counts captures that are still queued as well as the one sent, because RequestCapture notes them
// before sending.
bool CaptureQueue::HasPendingCaptures() const {
    return !PendingCaptures(CaptureKind::Pdf).empty() || !PendingCaptures(CaptureKind::Png).empty();
}

bool CaptureQueue::TryWriteCapture(const Value& message) {
    if (tryWriteCapture(message, SlotOf(CaptureKind::Pdf)))
        return true;
    return tryWriteCapture(message, SlotOf(CaptureKind::Png));
}

bool CaptureQueue::stillPending(CaptureKind kind, int id) const {
    return PendingCaptures(kind).count(id) != 0;
}

// Sends the next waiting request of the kind; a failed send ends that capture quietly.
void CaptureQueue::sendNext(CaptureKind kind) {
    SendQueue& q = queueOf(kind);
    // Runs until one request is out or the queue is empty. With 7, 8 and 9 waiting and 8
    // forgotten, 7 goes out first; its reply sets inFlight to 0, then 8 is skipped and 9 is sent.
    while (q.inFlight == 0 && !q.waiting.empty()) {
        const QueuedCapture next = q.waiting.front();
        q.waiting.pop_front();
        if (!stillPending(kind, next.id))
            continue; // answered or forgotten meanwhile
        try {
            // inFlight is set after the send has succeeded, so a send that throws leaves it at 0
            // and the loop tries the next request.
            connection_.SendCDP(next.request);
            q.inFlight = next.id;
            // A reply that never comes must not hold up the captures after it.
            QTimer::singleShot(ReplyLimitMs, &timers_,
                               [this, kind, id = next.id] { dropIfUnanswered(kind, id); });
        } catch (const plat::Exception&) {
            RemovePendingCapture(kind, next.id); // no reply can come
        }
    }
}

// The timer is not cancelled when a reply arrives, so it also fires for finished captures; the id
// check makes those calls do nothing.
void CaptureQueue::dropIfUnanswered(CaptureKind kind, int id) {
    if (queueOf(kind).inFlight != id)
        return; // answered meanwhile
    // The path is looked up before the capture is removed, since the log line names it. A reply
    // that comes after the removal matches no capture and is not written.
    const auto pending = PendingCaptures(kind);
    const auto it = pending.find(id);
    WriteLog(QString::fromUtf8(SlotOf(kind).action) +
             QStringLiteral(": no reply within %1 ms, capture dropped: ").arg(ReplyLimitMs) +
             (it != pending.end() ? it->second : QString()));
    RemovePendingCapture(kind, id);
    OnCaptureReplied(kind, id);
}

void CaptureQueue::RequestCapture(CaptureKind kind, const QString& path, const QString& defaultName,
                                  const QString& extension, const QString& requestTail) {
    try {
        const QString target = actionpaths::CapturePath(path, folders_.exe, defaultName, extension);
        // A folder that cannot be made shows when the reply is written.
        const QString folder = actionpaths::FolderPart(target);
        if (!folder.isEmpty() && !plat::DirExists(folder))
            plat::ForceDirectories(folder);
        const int id = connection_.NextMsgId1000();
        // Must come before sendNext, which discards a queued request whose id is not pending.
        AddPendingCapture(kind, id, target);
        SendQueue& q = queueOf(kind);
        // RemovePendingCapture does not reset inFlight. Without this check a forgotten capture
        // would hold back the new one until its time limit passed.
        if (q.inFlight != 0 && !stillPending(kind, q.inFlight))
            q.inFlight = 0; // its capture was forgotten
        // The session id is fixed when the request is queued, not when it is sent. requestTail
        // begins with a comma and brings the closing brace of the whole object.
        q.waiting.push_back({id, QStringLiteral("{\"id\":") + QString::number(id) +
                                     QStringLiteral(",\"sessionId\":") + JsonQuote(page_.SessionId()) +
                                     requestTail});
        sendNext(kind);
    } catch (const plat::Exception&) {
        // The captures report nothing: a refused path ends the action quietly.
    }
}

void CaptureQueue::SaveToPDF(const QString& path) {
    RequestCapture(CaptureKind::Pdf, path, QStringLiteral("output.pdf"), QStringLiteral(".pdf"),
                   QStringLiteral(",\"method\":\"Page.printToPDF\",\"params\":{\"printBackground\":true}}"));
}

void CaptureQueue::SaveToPNG(const QString& path) {
    RequestCapture(
        CaptureKind::Png, path, QStringLiteral("output.png"), QStringLiteral(".png"),
        QStringLiteral(
            ",\"method\":\"Page.captureScreenshot\",\"params\":{\"format\":\"png\",\"fromSurface\":true}}"));
}

void CaptureQueue::OnCaptureReplied(CaptureKind kind, int id) {
    SendQueue& q = queueOf(kind);
    // A reply to some other id leaves the request that is out in place, and sendNext then sends
    // nothing.
    if (q.inFlight == id)
        q.inFlight = 0;
    sendNext(kind);
}
