#include "review/PdfViewer.h"

#include "browser/DevToolsConnection.h"
#include "core/Log.h"
#include "platform/events/WindowMessages.h"
#include "platform/text/Exception.h"
#include "review/PdfViewerScripts.h"
#include "review/PdfViewerTargetList.h"

#include <QElapsedTimer>

PdfViewerSession::PdfViewerSession(DevToolsConnection& connection, QString sessionId)
    : connection_(&connection), sessionId_(std::move(sessionId)) {}

PdfViewerSession::PdfViewerSession(PdfViewerSession&& other) noexcept
    : connection_(other.connection_), sessionId_(std::move(other.sessionId_)) {
    // An empty id makes the destructor of the moved-from object return early, so the session is
    // detached once, by its new owner.
    other.sessionId_.clear();
}

PdfViewerSession::~PdfViewerSession() {
    if (sessionId_.isEmpty())
        return;
    // Sent without waiting: the browser handles it before anything sent later.
    try {
        // Destructors are noexcept by default, and an exception leaving one would end the program,
        // so a failed send is only logged.
        const QString request = PdfDetachRequest(connection_->NextCDPId(), sessionId_);
        WriteLog(QStringLiteral("DetachPdfViewerTarget req = ") + request);
        connection_->SendCDP(request);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("DetachPdfViewerTarget Error: ") + e.message());
    }
}

QString PdfViewer::requestTargets(const QString& logName) {
    const int id = cdp_.NextCDPId();
    const QString request = PdfTargetsRequest(id);
    WriteLog(logName + QStringLiteral(" req = ") + request);
    const QString reply = cdp_.SendAndWait(id, request, kPdfTargetsTimeoutMs);
    WriteLog(logName + QStringLiteral(" res = ") + reply);
    return reply;
}

QString PdfViewer::FindPdfViewerTargetId(const QString& pageTargetId, const QStringList& excluded) {
    // A hit can still carry an empty id when the target's entry has none; callers that test the id
    // for emptiness then treat it as not found.
    const PdfViewerChoice choice = ChoosePdfViewerTarget(
        requestTargets(QStringLiteral("FindPdfViewerTargetId")), pageTargetId, excluded);
    if (choice.hit) {
        WriteLog(QStringLiteral("FindPdfViewerTargetId hit = ") + choice.targetId + QStringLiteral(" url=") +
                 choice.url);
        return choice.targetId;
    }
    // Logged only when the reply held a target list, which keeps "no viewer" apart from an
    // unreadable reply.
    if (choice.listed)
        WriteLog(QStringLiteral("FindPdfViewerTargetId: not found"));
    return {};
}

QStringList PdfViewer::ListPdfViewerTargets() {
    // The empty page id affects only the choice, which is dropped here; the list of viewers is
    // gathered regardless of it.
    return ChoosePdfViewerTarget(requestTargets(QStringLiteral("ListPdfViewerTargets")), QString()).viewerIds;
}

PdfViewerSession PdfViewer::AttachPdfViewerTarget(const QString& pageTargetId,
                                                  const QString& viewerTargetId) {
    // A given viewer id skips the search, and the page id is then not used.
    const QString targetId = viewerTargetId.isEmpty() ? FindPdfViewerTargetId(pageTargetId) : viewerTargetId;
    if (targetId.isEmpty()) {
        WriteLog(QStringLiteral("AttachPdfViewerTarget: targetId not found"));
        return PdfViewerSession(cdp_, {});
    }
    const int id = cdp_.NextCDPId();
    const QString request = PdfAttachRequest(id, targetId);
    WriteLog(QStringLiteral("AttachPdfViewerTarget req = ") + request);
    const QString reply = cdp_.SendAndWait(id, request, kPdfTargetsTimeoutMs);
    WriteLog(QStringLiteral("AttachPdfViewerTarget res = ") + reply);
    const std::optional<QString> sessionId = AttachedSessionId(reply);
    // Failure is reported as a session with an empty id, not by exception; callers must test id()
    // before using it, and its destructor sends nothing.
    if (!sessionId)
        return PdfViewerSession(cdp_, {});
    WriteLog(QStringLiteral("AttachPdfViewerTarget sid = ") + *sessionId);
    return PdfViewerSession(cdp_, *sessionId);
}

// The event's content is ignored: the counter only tells a running wait that its last search may
// be out of date.
void PdfViewer::TargetChanged(const plat::json::Value&) {
    ++targetEvents_;
}

// Target discovery while at least one wait runs; the first wait turns it on, the last one off.
class TargetDiscovery {
  public:
    explicit TargetDiscovery(PdfViewer& viewer) : viewer_(viewer) {
        // The count goes up after the send. If the send throws, no destructor runs for this
        // object, and the count is still right for the next wait.
        if (viewer_.discoveryScopes_ == 0)
            viewer_.cdp_.SendCDP(TargetDiscoveryRequest(viewer_.cdp_.NextCDPId(), true));
        ++viewer_.discoveryScopes_;
    }
    ~TargetDiscovery() {
        // Waits can overlap, because events are handled while one runs. With two running, the
        // first to end takes the count from 2 to 1 and leaves discovery on for the other.
        if (--viewer_.discoveryScopes_ > 0)
            return;
        try {
            viewer_.cdp_.SendCDP(TargetDiscoveryRequest(viewer_.cdp_.NextCDPId(), false));
        } catch (const plat::Exception& e) {
            WriteLog(QStringLiteral("WaitForPdfViewerTarget Error: ") + e.message());
        }
    }
    TargetDiscovery(const TargetDiscovery&) = delete;
    TargetDiscovery& operator=(const TargetDiscovery&) = delete;

  private:
    PdfViewer& viewer_;
};

QString PdfViewer::WaitForPdfViewerTarget(const QString& pageTargetId, int timeoutMs,
                                          const QStringList& excluded) {
    QElapsedTimer clock;
    clock.start();
    // Checked before the discovery object exists, so a zero or negative timeout sends no request
    // at all.
    if (timeoutMs <= 0) {
        WriteLog(QStringLiteral("WaitForPdfViewerTarget timeout"));
        return {};
    }
    // Being a local, it gives up its share of discovery on every way out of the loop, exceptions
    // included.
    const TargetDiscovery discovery(*this);
    const NestedWait nested(cdp_);
    for (;;) {
        if (clock.elapsed() >= timeoutMs || cdp_.WaitsAbandoned()) {
            WriteLog(QStringLiteral("WaitForPdfViewerTarget timeout"));
            return {};
        }
        // Taken before the search on purpose. A target event that arrives while the search waits
        // for its reply makes the counter differ, so the wait below ends at once and the search
        // runs again; read afterwards, the counter would hide that event.
        const int seen = targetEvents_;
        const QString targetId = FindPdfViewerTargetId(pageTargetId, excluded);
        if (!targetId.isEmpty()) {
            WriteLog(QStringLiteral("WaitForPdfViewerTarget hit = ") + targetId);
            return targetId;
        }
        // The next search waits for the browser to report a target appearing or changing;
        // like every wait, it looks again the moment an event it handled changed that.
        plat::ProcessEventsUntil([&] { return targetEvents_ != seen || cdp_.WaitsAbandoned(); },
                                 int(qMax<qint64>(0, timeoutMs - clock.elapsed())));
    }
}

QString PdfViewer::CDP_Eval(const QString& sessionId, const QString& expression, int timeoutMs) {
    // This answer has no "result" member, so PdfTextAnswerFromEvalReply would report it as "cdp
    // result missing" rather than pass on its message.
    if (sessionId.isEmpty())
        return QStringLiteral("{\"ok\":false,\"error\":\"empty sessionId\"}");
    const int id = cdp_.NextCDPId();
    const QString request = ViewerEvalRequest(id, sessionId, expression);
    WriteLog(QStringLiteral("CDP_Eval req = ") + request);
    const QString reply = cdp_.SendAndWait(id, request, timeoutMs);
    // Replies go through EvalReplyForLog so that the document's text stays out of the log.
    WriteLog(QStringLiteral("CDP_Eval res = ") + EvalReplyForLog(reply));
    return reply;
}

QString PdfViewer::GetPdfTextViaViewerController(const QString& sessionId, int timeoutMs) {
    if (sessionId.isEmpty())
        return QStringLiteral("{\"ok\":false,\"error\":\"empty sessionId\"}");
    QElapsedTimer clock;
    clock.start();
    // Both scripts draw on this one budget. With 15000 ms, the ready script may wait 10000 ms,
    // which keeps 5000 ms for a whole run of the text script. The clamp at 0 keeps an overrun from
    // becoming a negative timeout.
    const auto left = [&] { return int(qMax<qint64>(0, timeoutMs - clock.elapsed())); };
    // The viewer's controller exists before its document has loaded, and a selection made
    // then stays empty: the text is read once the document is there.
    const QString ready =
        CDP_Eval(sessionId, BuildPdfViewerReadyScript(qMax(0, timeoutMs - kPdfViewerTextScriptMs)), left());
    // Whatever the state, even "waiting" or empty, the text script runs at least once; the state
    // only decides whether it may be repeated.
    const QString state = EvalReplyString(ready);
    WriteLog(QStringLiteral("GetPdfTextViaViewerController ready = ") + state);

    const QString script = BuildPdfViewerTextScript();
    WriteLog(QStringLiteral("GetPdfTextViaViewerController js = ") + script);
    QString reply;
    for (;;) {
        // Repeats only after a whole run that saw no text. If the viewer is ready after 1000 ms,
        // an empty run with its 15 pauses of 300 ms ends near 5500 ms, and the 9500 ms left allow
        // another. A result with an error ends the loop at once.
        reply = CDP_Eval(sessionId, script, left());
        // A viewer that tells no load state may still be loading: select again while the
        // time allows one more whole run.
        if (!ViewerReplyWithoutText(reply) || state == QLatin1String("failed") ||
            left() < kPdfViewerTextScriptMs)
            break;
        WriteLog(QStringLiteral("GetPdfTextViaViewerController: no text yet, selecting again"));
    }
    WriteLog(QStringLiteral("GetPdfTextViaViewerController res = ") + EvalReplyForLog(reply));
    return reply;
}
