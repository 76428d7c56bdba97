// The page captures: PDF printing and PNG screenshots of the attached page. Each request is sent
// without waiting; the reply is written to the capture's file when it arrives.
#include "browser/ActionPaths.h"
#include "browser/CaptureSlots.h"
#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "shell/Globals.h"
#include "shell/JsonText.h"
#include "shell/MainWindow.h"
#include "shell/MessageIds.h"

#include <deque>

namespace {

struct QueuedCapture {
    int id;
    QString request;
};

// Per kind: the capture whose request is out, and the ones that wait to go out.
struct CaptureQueue {
    int inFlight = 0;
    std::deque<QueuedCapture> waiting;
};

CaptureQueue& queueOf(CaptureKind kind) {
    static CaptureQueue pdf, png;
    return kind == CaptureKind::Pdf ? pdf : png;
}

bool stillPending(CaptureKind kind, int id) {
    return PendingCaptures(kind).count(id) != 0;
}

// Sends the next waiting request of the kind; a failed send ends that capture quietly.
void sendNext(CaptureKind kind) {
    CaptureQueue& q = queueOf(kind);
    while (q.inFlight == 0 && !q.waiting.empty()) {
        const QueuedCapture next = q.waiting.front();
        q.waiting.pop_front();
        if (!stillPending(kind, next.id))
            continue; // answered or forgotten meanwhile
        try {
            SendCDP(g_CDPSocket, next.request);
            q.inFlight = next.id;
        } catch (const plat::Exception&) {
            RemovePendingCapture(kind, next.id); // no reply can come
        }
    }
}

void RequestCapture(CaptureKind kind, const QString& path, const QString& defaultName,
                    const QString& extension, const QString& requestTail) {
    try {
        const QString target = actionpaths::CapturePath(path, g_ExeDir, defaultName, extension);
        // A folder that cannot be made shows when the reply is written.
        const QString folder = actionpaths::FolderPart(target);
        if (!folder.isEmpty() && !plat::DirExists(folder))
            plat::ForceDirectories(folder);
        const int id = NextMsgId1000();
        AddPendingCapture(kind, id, target);
        CaptureQueue& q = queueOf(kind);
        if (q.inFlight != 0 && !stillPending(kind, q.inFlight))
            q.inFlight = 0; // its capture was forgotten
        q.waiting.push_back({id, QStringLiteral("{\"id\":") + QString::number(id) +
                                     QStringLiteral(",\"sessionId\":") + JsonQuote(StrGSession1) +
                                     requestTail});
        sendNext(kind);
    } catch (const plat::Exception&) {
        // The captures report nothing: a refused path ends the action quietly.
    }
}

} // namespace

void TForm1::SaveToPDF(const QString& path) {
    RequestCapture(CaptureKind::Pdf, path, QStringLiteral("output.pdf"), QStringLiteral(".pdf"),
                   QStringLiteral(",\"method\":\"Page.printToPDF\",\"params\":{\"printBackground\":true}}"));
}

void TForm1::SaveToPNG(const QString& path) {
    RequestCapture(
        CaptureKind::Png, path, QStringLiteral("output.png"), QStringLiteral(".png"),
        QStringLiteral(
            ",\"method\":\"Page.captureScreenshot\",\"params\":{\"format\":\"png\",\"fromSurface\":true}}"));
}

void OnCaptureReplied(CaptureKind kind, int id) {
    CaptureQueue& q = queueOf(kind);
    if (q.inFlight == id)
        q.inFlight = 0;
    sendNext(kind);
}
