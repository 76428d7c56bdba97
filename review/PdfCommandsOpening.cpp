// The PDF commands that open a file in the browser's viewer (and save or read its text after).
#include "review/PdfCommands.h"

#include "browser/DevToolsConnection.h"
#include "core/Log.h"
#include "review/PdfNavigation.h"
#include "review/PdfTextAnswers.h"

QString PdfCommands::navigate(const QString& logName, const QString& resLogName, const QString& url,
                              const QString& sessionId) {
    const int id = cdp_.NextCDPId();
    const QString request = PdfNavigateRequest(id, sessionId, url);
    WriteLog(logName + QStringLiteral(" req = ") + request);
    const QString reply = cdp_.SendAndWait(id, request, kPdfTargetsTimeoutMs);
    WriteLog(resLogName + QStringLiteral(" = ") + reply);
    return NavigationFailure(reply);
}

QString PdfCommands::OpenPDF(const QString& path, const QString& sessionId) {
    if (path.isEmpty())
        return PdfErrorAnswer(QStringLiteral("empty path"));
    if (sessionId.isEmpty())
        return PdfErrorAnswer(QStringLiteral("empty sessionId"));
    const QString url = PdfFileUrl(path);
    const QString failure =
        navigate(QStringLiteral("OpenPDF"), QStringLiteral("OpenPDF res"), url, sessionId);
    if (!failure.isEmpty())
        return PdfErrorAnswer(failure, QStringLiteral("url"), url);
    return PdfOpenedAnswer(url, sessionId);
}

QString PdfCommands::openAndSave(const QString& name, const QString& path1, const QString& path2,
                                 const QString& sessionId) {
    if (path1.isEmpty())
        return PdfErrorAnswer(QStringLiteral("empty path1"));
    if (path2.isEmpty())
        return PdfErrorAnswer(QStringLiteral("empty path2"));
    if (sessionId.isEmpty())
        return PdfErrorAnswer(QStringLiteral("empty sessionId"));
    const QString url = PdfFileUrl(path1);
    const QString pageTargetId = pageTargetOf(sessionId);
    // The viewer of the document shown until now may outlive the navigation for a moment:
    // the viewers listed before it are never the new document's.
    const QStringList before = viewer.ListPdfViewerTargets();
    const QString failure = navigate(name, name + QStringLiteral(" navigate res"), url, sessionId);
    if (!failure.isEmpty())
        return PdfErrorAnswer(failure, QStringLiteral("url"), url);
    const QString viewerTargetId = viewer.WaitForPdfViewerTarget(pageTargetId, kPdfTextTimeoutMs, before);
    if (viewerTargetId.isEmpty())
        return PdfErrorAnswer(QStringLiteral("pdf viewer target timeout"), QStringLiteral("url"), url);
    const QString answer = saveText(path2, pageTargetId, viewerTargetId);
    WriteLog(name + QStringLiteral(" saveRes = ") + answer);
    return answer;
}

QString PdfCommands::OpenPDF2(const QString& path1, const QString& path2, const QString& sessionId) {
    return openAndSave(QStringLiteral("OpenPDF2"), path1, path2, sessionId);
}

QString PdfCommands::PDFtoText(const QString& path1, const QString& path2, const QString& sessionId) {
    return openAndSave(QStringLiteral("PDFtoText"), path1, path2, sessionId);
}
