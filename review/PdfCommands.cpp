// The PDF commands' construction, the calling page's target and the commands that read or save
// the viewer's text.
#include "review/PdfCommands.h"

#include "browser/DevToolsConnection.h"
#include "browser/PageSession.h"
#include "core/Log.h"
#include "platform/text/Exception.h"
#include "review/PdfTextAnswers.h"
#include "review/PdfTextFile.h"
#include "review/PdfViewerTargetList.h"

PdfCommands::PdfCommands(DevToolsConnection& connection, PageSession& page)
    : viewer(connection), cdp_(connection), page_(page) {}

QString PdfCommands::pageTargetOf(const QString& sessionId) {
    if (sessionId.isEmpty() || sessionId == page_.SessionId())
        return page_.TargetId();
    const int id = cdp_.NextCDPId();
    const QString reply = cdp_.SendAndWait(id, SessionTargetRequest(id, sessionId), kPdfTargetsTimeoutMs);
    const QString targetId = TargetIdOfInfoReply(reply);
    WriteLog(QStringLiteral("PdfCommands page of ") + sessionId + QStringLiteral(" = ") + targetId);
    return targetId;
}

QString PdfCommands::readText(const QString& pageTargetId, const QString& viewerTargetId) {
    const PdfViewerSession session = viewer.AttachPdfViewerTarget(pageTargetId, viewerTargetId);
    if (session.id().isEmpty())
        return PdfErrorAnswer(QStringLiteral("attach failed"));
    return PdfTextAnswerFromEvalReply(viewer.GetPdfTextViaViewerController(session.id(), kPdfTextTimeoutMs));
}

QString PdfCommands::saveText(const QString& path, const QString& pageTargetId,
                              const QString& viewerTargetId) {
    const PdfTextToSave read = ReadPdfTextAnswer(readText(pageTargetId, viewerTargetId), path);
    if (!read.failureAnswer.isEmpty())
        return read.failureAnswer;
    try {
        const qsizetype written = WritePdfTextFile(path, read.text);
        return PdfSavedAnswer(path, written);
    } catch (const plat::Exception& e) {
        return PdfErrorAnswer(e.message(), QStringLiteral("path"), path);
    }
}

QString PdfCommands::GetPDFText(const QString& sessionId) {
    return readText(pageTargetOf(sessionId), {});
}

QString PdfCommands::SavePDFText(const QString& path, const QString& sessionId) {
    if (path.isEmpty())
        return PdfErrorAnswer(QStringLiteral("empty path"));
    return saveText(path, pageTargetOf(sessionId), {});
}
