#pragma once
// The page commands that open PDF files in the browser's viewer and read or save their
// text. Every answer is a JSON object text (see PdfTextAnswers.h). Handed the DevTools
// connection and the page session; the calling page is named by the session that delivered
// the call, and only that page's viewer is read.
#include "review/PdfViewer.h"

#include <QString>

class DevToolsConnection;
class PageSession;

class PdfCommands {
  public:
    PdfCommands(DevToolsConnection& connection, PageSession& page);

    // The text of the PDF the calling page shows: the viewer's result, or
    // {"ok":false,"error":"attach failed"} when the page shows none.
    QString GetPDFText(const QString& sessionId);
    // Saves that text to the path; {"ok":true,"path":...,"textLen":<characters written>}.
    QString SavePDFText(const QString& path, const QString& sessionId);
    // Opens the file in the calling page; fails with the navigation's error.
    QString OpenPDF(const QString& path, const QString& sessionId);
    // Opens path1 in the calling page, waits for its viewer and saves its text to path2.
    QString OpenPDF2(const QString& path1, const QString& path2, const QString& sessionId);
    QString PDFtoText(const QString& path1, const QString& path2, const QString& sessionId);

    PdfViewer viewer; // the router tells it of target events

  private:
    QString pageTargetOf(const QString& sessionId);
    QString readText(const QString& pageTargetId, const QString& viewerTargetId);
    QString saveText(const QString& path, const QString& pageTargetId, const QString& viewerTargetId);
    // The navigation's failure, empty when the document was opened.
    QString navigate(const QString& logName, const QString& resLogName, const QString& url,
                     const QString& sessionId);
    QString openAndSave(const QString& name, const QString& path1, const QString& path2,
                        const QString& sessionId);

    DevToolsConnection& cdp_;
    PageSession& page_;
};
