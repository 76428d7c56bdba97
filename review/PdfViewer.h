#pragma once
// The browser's built-in PDF viewer as the PDF commands reach it: finding the viewer target
// of a page, a short-lived flat session on it that is detached when done, waiting for a
// viewer to appear, and evaluating scripts in its document. Handed the DevTools connection;
// told of target events by the message router.
#include "browser/TargetWatch.h"

#include <QString>
#include <QStringList>

class DevToolsConnection;

inline constexpr int kPdfTargetsTimeoutMs = 10000; // the targets, attach and navigation replies
inline constexpr int kPdfTextTimeoutMs = 15000;    // the viewer's text, and a viewer to appear

// A flat session on a viewer target; detached when it goes.
class PdfViewerSession {
  public:
    PdfViewerSession(DevToolsConnection& connection, QString sessionId);
    ~PdfViewerSession();
    PdfViewerSession(PdfViewerSession&& other) noexcept;
    PdfViewerSession(const PdfViewerSession&) = delete;
    PdfViewerSession& operator=(const PdfViewerSession&) = delete;
    PdfViewerSession& operator=(PdfViewerSession&&) = delete;

    const QString& id() const { return sessionId_; } // empty when no session was attached

  private:
    DevToolsConnection* connection_;
    QString sessionId_;
};

class PdfViewer : public TargetWatch {
  public:
    explicit PdfViewer(DevToolsConnection& connection) : cdp_(connection) {}

    // The viewer target of the page (see ChoosePdfViewerTarget); empty when there is none
    // or the reply cannot be read.
    QString FindPdfViewerTargetId(const QString& pageTargetId, const QStringList& excluded = {});
    // Every viewer target listed now.
    QStringList ListPdfViewerTargets();
    // A session on the page's viewer, or on the given viewer when viewerTargetId is set.
    PdfViewerSession AttachPdfViewerTarget(const QString& pageTargetId, const QString& viewerTargetId = {});
    // Searches at once and again whenever a target appears or changes, until the page has a
    // viewer that is not excluded or the time passes; the viewer's id, or empty. Window
    // messages are handled while it waits.
    QString WaitForPdfViewerTarget(const QString& pageTargetId, int timeoutMs,
                                   const QStringList& excluded = {});

    // Runtime.evaluate on the session, by value and awaited; the reply text.
    QString CDP_Eval(const QString& sessionId, const QString& expression, int timeoutMs);
    // Waits for the viewer's document, then has the viewer text script read it (again, while
    // time is left, when a loaded document gave no text); the reply of the last run.
    QString GetPdfTextViaViewerController(const QString& sessionId, int timeoutMs);

    void TargetChanged(const plat::json::Value& info) override;

  private:
    friend class TargetDiscovery;
    QString requestTargets(const QString& logName);

    DevToolsConnection& cdp_;
    int targetEvents_ = 0;    // target events seen so far
    int discoveryScopes_ = 0; // waits that keep target discovery on
};
