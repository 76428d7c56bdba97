// The browser session's start: launch, the DevTools endpoint, the page target, its
// session and the bridge's binding.
#include "browser/BrowserSession.h"

#include "browser/BridgeScript.h"
#include "browser/BrowserEvents.h"
#include "browser/BrowserLaunch.h"
#include "browser/BrowserProcess.h"
#include "browser/DevToolsConnection.h"
#include "browser/PageSession.h"
#include "browser/ReplyId.h"
#include "browser/SocketDeadline.h"
#include "core/Log.h"
#include "core/WindowMessageIds.h"
#include "platform/events/WindowMessages.h"
#include "platform/json/Json.h"
#include "platform/process/Termination.h"
#include "platform/text/Exception.h"
#include "platform/websocket/PortProbe.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// Applies to each phase of FindOrCreatePageTarget separately, so the three phases can take 24000
// ms together.
constexpr int kPageTargetTimeoutMs = 8000;
// How soon the targets are asked for again while the page is not there yet.
constexpr unsigned long kTargetPollMs = 15;
// One budget for both the announcement and the endpoint's first answer, not one for each.
constexpr unsigned kEndpointTimeoutMs = 15000;
// Bounds every blocking read of the set-up: three target phases and their replies.
constexpr int kSetupReadLimitMs = 3 * kPageTargetTimeoutMs + 15000;
// How long a browser whose error stream has ended is given to end itself.
constexpr int kEndedWaitMs = 1000;

// Returns the raw text between the marker and the next quotation mark, with no escapes undone.
// With the marker "sessionId":" the message {"sessionId":"AB12"} gives AB12. A missing marker or a
// missing closing quotation mark gives empty text.
QString textAfter(const QString& message, const QString& marker) {
    const qsizetype at = message.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const qsizetype end = message.indexOf(QLatin1Char('"'), start);
    return end < 0 ? QString() : message.mid(start, end - start);
}

QString targetListRequest(int id) {
    return QStringLiteral("{\"id\":%1,\"method\":\"Target.getTargets\"}").arg(id);
}

// One poll phase: asks for the targets until a page is found or the time-out passes.
QString pollTargets(DevToolsConnection& connection, const QString& filter, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The time is checked only between rounds; a read that blocks inside RequestSync is bounded by
    // the caller's SocketDeadline. With 8000 ms and a pause of 15 ms there are at most about 533
    // rounds, and a time-out of 0 asks nothing.
    while (clock.elapsed() < timeoutMs) {
        const int id = connection.NextMsgId1000();
        // Each round has a fresh id, so RequestSync cannot take the reply of an earlier round for
        // this one. A malformed reply throws out of getTargets and ends the whole search.
        const QString found = getTargets(connection.RequestSync(id, targetListRequest(id)), filter);
        if (!found.isEmpty())
            return found;
        QThread::msleep(kTargetPollMs);
    }
    return {};
}

// A failed start is written to standard error too: whoever started the program sees why.
void startFailed(const QString& line) {
    WriteLog(line);
    WriteStandardError(line);
}

// Why a launched browser announced nothing, when it has ended: " (it ended: its last line)".
QString endedReason(BrowserProcess& browser) {
    const QString reason = browser.EndedReason(kEndedWaitMs);
    return reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')');
}

} // namespace

// The filter is a preference, not a condition. With pages A at about:blank and B at an address
// containing "shop", the filter "shop" gives B, while "news" or an empty filter gives A. Polling
// therefore stops at the first page of any kind and does not wait for a matching one.
QString getTargets(const QString& reply, const QString& filter) {
    const auto root = plat::json::Parse(reply);
    if (!root)
        throw plat::Exception(QStringLiteral("getTargets: JSON parse error"));
    const plat::json::Value* result = root->isObject() ? root->find(u"result") : nullptr;
    const plat::json::Value* infos = (result && result->isObject()) ? result->find(u"targetInfos") : nullptr;
    if (!infos || !infos->isArray())
        throw plat::Exception(QStringLiteral("getTargets: targetInfos missing"));
    QString first;
    for (std::size_t i = 0; i < infos->size(); ++i) {
        const plat::json::Value& t = infos->at(i);
        // An entry of an unexpected shape is passed over, while a reply without the targetInfos
        // array throws.
        if (!t.isObject())
            continue;
        const plat::json::Value* type = t.find(u"type");
        const plat::json::Value* targetId = t.find(u"targetId");
        if (!type || !type->isString() || type->stringValue() != QLatin1String("page") || !targetId ||
            !targetId->isString())
            continue;
        const plat::json::Value* url = t.find(u"url");
        const QString urlText = (url && url->isString()) ? url->stringValue() : QString();
        if (!filter.isEmpty() && urlText.contains(filter))
            return targetId->stringValue();
        // Kept only as the fallback: the loop goes on, because a later page may still match the
        // filter.
        if (first.isEmpty())
            first = targetId->stringValue();
    }
    return first;
}

// Works in three phases, each with its own timeoutMs: look for an existing page, create one and
// look again, then listen for the browser's announcements of new targets. Empty text means that
// all three ran out. It reads the socket directly, so the reader thread must not be running yet.
QString FindOrCreatePageTarget(DevToolsConnection& connection, const QString& filter, int timeoutMs) {
    QString found = pollTargets(connection, filter, timeoutMs);
    if (!found.isEmpty())
        return found;

    const int createId = connection.NextMsgId1000();
    // The reply is awaited but its content is not used; the new page is picked up by the polling
    // that follows.
    connection.RequestSync(
        createId,
        QStringLiteral("{\"id\":%1,\"method\":\"Target.createTarget\",\"params\":{\"url\":\"about:blank\"}}")
            .arg(createId));
    found = pollTargets(connection, filter, timeoutMs);
    if (!found.isEmpty())
        return found;

    // Sent without waiting for the reply. The loop below discards that reply because it carries no
    // method.
    connection.SendCDP(
        QStringLiteral("{\"id\":%1,\"method\":\"Target.setDiscoverTargets\",\"params\":{\"discover\":true}}")
            .arg(connection.NextMsgId1000()));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Blocks until a message comes, so on a silent connection the loop's own clock is not
        // looked at; only the deadline set in InitCDPOnce bounds this read. A closed connection
        // throws.
        const QString message = connection.RecvOrThrow();
        const auto v = plat::json::Parse(message);
        if (!v || !v->isObject())
            continue;
        const plat::json::Value* method = v->find(u"method");
        const plat::json::Value* params = v->find(u"params");
        const plat::json::Value* info =
            (params && params->isObject()) ? params->find(u"targetInfo") : nullptr;
        if (!method || method->text() != QLatin1String("Target.targetCreated") || !info || !info->isObject())
            continue;
        const plat::json::Value* type = info->find(u"type");
        const plat::json::Value* targetId = info->find(u"targetId");
        // The filter plays no part in this last phase: the first page announced is taken.
        if (type && type->text() == QLatin1String("page") && targetId && !targetId->text().isEmpty())
            return targetId->text();
    }
    return {};
}

// Asks for a flat session: commands for the page then travel on the same connection and carry the
// sessionId returned here. The reply is searched as text, and one without a sessionId, such as an
// error reply, throws.
QString AttachToPageTarget(DevToolsConnection& connection, const QString& targetId) {
    const int id = connection.NextMsgId1000();
    const QString reply =
        connection.RequestSync(id, QStringLiteral("{\"id\":%1,\"method\":\"Target.attachToTarget\","
                                                  "\"params\":{\"targetId\":\"%2\",\"flatten\":true}}")
                                       .arg(id)
                                       .arg(targetId));
    const QString marker = QStringLiteral("\"sessionId\":\"");
    if (!reply.contains(marker))
        throw plat::Exception(QStringLiteral("sessionId not found"));
    return textAfter(reply, marker);
}

// Only references are kept, so all five objects must outlive the session.
BrowserSession::BrowserSession(DevToolsConnection& connection, BrowserProcess& browser, PageSession& page,
                               const CaptureQueue& captures, BrowserEvents& events)
    : cdp_(connection), browser_(browser), page_(page), captures_(captures), events_(events) {}

QString BrowserSession::launchOwnBrowser() {
    if (browser_.FProfileDir.isEmpty()) {
        startFailed(
            QStringLiteral("Chrome起動に失敗: no profile folder is configured; the browser is not started"));
        return {};
    }
    // Has to be tested before the launch, since afterwards the launched browser itself would hold
    // the port.
    if (plat::LoopbackPortTaken(browser_.FCdpPort)) {
        startFailed(QStringLiteral("Chrome起動に失敗: port %1 is already in use by another program; the "
                                   "browser is not started and nothing there is connected to")
                        .arg(browser_.FCdpPort));
        return {};
    }
    QString error;
    if (!browser_.LaunchChrome(&error)) {
        startFailed(QStringLiteral("Chrome起動に失敗: ") + error);
        return {};
    }
    QElapsedTimer startClock;
    startClock.start();
    const QString announced = browser_.WaitForAnnouncedUrl(int(kEndpointTimeoutMs));
    const int port = PortOfWsUrl(announced);
    // What the announcement has used up is taken off the budget: an address that comes after 4000
    // ms leaves 11000 ms for the endpoint.
    const qint64 left = qint64(kEndpointTimeoutMs) - startClock.elapsed();
    // The order of the tests matters. Without a port there is nothing to ask, and a negative rest
    // must not reach the cast, where -1 would become 4294967295 ms.
    if (port == 0 || left <= 0 || !WaitForCdpEndpoint(port, unsigned(left))) {
        // A requested termination is no failed start, so it goes to the log only and not to
        // standard error.
        if (plat::TerminationRequested()) {
            WriteLog(
                QStringLiteral("InitCDPOnce: the browser's start was stopped by the termination request"));
        } else {
            // A browser without an address gets two lines, the first with the reason it ended if
            // it did; one whose endpoint stayed silent gets only the second.
            if (port == 0)
                startFailed(
                    QStringLiteral("InitCDPOnce: the launched browser announced no DevTools address") +
                    endedReason(browser_));
            startFailed(QStringLiteral("CDP待機タイムアウト（/json/versionに応答なし）"));
        }
        // Comes after the messages, because endedReason still needs the process to read its last
        // error line.
        browser_.Forget();
        return {};
    }
    return announced;
}

// Runs the start on the calling thread and blocks until it has succeeded or failed. The order is
// fixed: launch, compare addresses, connect, find and attach the page, install script and binding,
// then start the reader. ready_ is set only at the end, so a failed call can be repeated, while a
// call after success returns at once.
bool BrowserSession::InitCDPOnce() {
    if (ready_)
        return true;
    try {
        // Only the browser launched here is ever spoken to: never one that something else
        // already runs on the port, and never whatever else answers there.
        const QString announced = launchOwnBrowser();
        // Returns past the clean-up below: no connection is open yet, and launchOwnBrowser has
        // already reported the failure.
        if (announced.isEmpty())
            return false;
        const int port = PortOfWsUrl(announced);
        const QString answered = GetBrowserWsUrl(port);
        // The whole address is compared, not just the port. Its path holds an id the browser makes
        // up at each start, so another browser answering on the same port gives a different text.
        if (answered != announced)
            throw plat::Exception(QStringLiteral("refused: /json/version on port %1 answers %2, but the "
                                                 "launched browser announced %3; another program answers "
                                                 "there and is not connected to")
                                      .arg(port)
                                      .arg(answered, announced));
        cdp_.WsUrl = announced;
        events_.ConsoleLine(QStringLiteral("CDP WS: ") + cdp_.WsUrl);
        cdp_.Connect(cdp_.WsUrl);
        bool expired = false;
        {
            // Covers the blocking reads down to the binding's reply, 39000 ms in all. The inner
            // block ends its life before the reader thread starts, so the limit does not touch
            // normal operation.
            SocketDeadline deadline(cdp_.Socket(), kSetupReadLimitMs);
            events_.ConsoleLine(cdp_.RequestSync(
                kIdGetVersion, QStringLiteral("{\"id\":1,\"method\":\"Browser.getVersion\"}")));
            // The empty filter accepts whichever page the browser lists first.
            const QString target = FindOrCreatePageTarget(cdp_, QString(), kPageTargetTimeoutMs);
            if (target.isEmpty())
                throw plat::Exception(QStringLiteral("page target が取得できませんでした"));
            // The attach is complete before page_ is changed, so target and session are set
            // together or, when it throws, not at all. The commands that follow need this session
            // id.
            page_.Attach(target, AttachToPageTarget(cdp_, target));
            cdp_.SendCDP(QStringLiteral("{\"id\":%1,\"sessionId\":\"%2\",\"method\":\"Page.enable\"}")
                             .arg(cdp_.NextMsgId1000())
                             .arg(page_.SessionId()));
            cdp_.SendCDP(QStringLiteral("{\"id\":%1,\"sessionId\":\"%2\",\"method\":\"Runtime.enable\"}")
                             .arg(cdp_.NextMsgId1000())
                             .arg(page_.SessionId()));
            // The script travels inside a JSON string, hence the escaping. It takes effect in
            // documents created from now on, so it has to be registered before the page is
            // navigated.
            page_.SendSessionCommand(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
                                     QStringLiteral("{\"source\":\"") +
                                         EscapedBridgeScript(BridgeScriptText()) + QStringLiteral("\"}"));
            cdp_.SendCDP(QStringLiteral("{\"id\":202,\"sessionId\":\"%1\", \"method\":\"Runtime.addBinding\","
                                        "\"params\":{\"name\":\"nativeHost\"}}")
                             .arg(page_.SessionId()));
            // The binding's reply; events that come first are read past.
            for (;;) {
                // The replies to the enable commands, for which nothing waits, are also consumed
                // here.
                if (NumericReplyId(cdp_.RecvOrThrow()) == kIdAddBinding)
                    break;
            }
            expired = deadline.Finish();
        }
        // Checked once the deadline's thread has ended, so a late expiry is seen too.
        if (expired)
            throw plat::Exception(QStringLiteral("the browser did not answer in time"));
        // From here on the reader thread receives the messages, so RequestSync and RecvOrThrow
        // must no longer be used on this connection.
        cdp_.StartReaderThread();
        // Set before the message is posted, so that its handler already finds FCdpReady true.
        ready_ = true;
        plat::MessageTarget::Post(WM_APP_ADVANCE);
        WriteLog(QStringLiteral("CDP Ready & WM_APP_ADVANCE posted"));
        return true;
    } catch (const plat::Exception& e) {
        startFailed(QStringLiteral("InitCDPOnce Error: ") + e.message());
    }
    // A failed attempt leaves nothing behind: the next showing starts afresh.
    cdp_.CloseDevToolsSocket();
    // Empty ids mark the page as detached; SendBrowserClose, for one, sends nothing without a
    // session id.
    page_.Attach(QString(), QString());
    browser_.Forget();
    return false;
}
