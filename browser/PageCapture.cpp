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

namespace {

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
        try {
            SendCDP(g_CDPSocket, QStringLiteral("{\"id\":") + QString::number(id) +
                                     QStringLiteral(",\"sessionId\":") + JsonQuote(StrGSession1) +
                                     requestTail);
        } catch (const plat::Exception&) {
            RemovePendingCapture(kind, id); // no reply can come
            throw;
        }
    } catch (const plat::Exception&) {
        // The captures report nothing: a refused path or a failed send ends the action quietly.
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
