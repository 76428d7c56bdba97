// The JavaScript evaluation round trip, timed inside the program: the program's own session
// owners start the browser, attach to its page and load a page, then PageSession::EvalJS sends
// the same script again and again, each call timed with the steady clock. Prints one JSON line,
// {"kind":"eval","calls":[ms,...]}, for bench/harness.
//
//   morvexa-evalbench --browser EXE --port P --profile DIR --url URL [--script JS]
//                     [--calls N] [--warmup N]
#include "browser/BrowserEvents.h"
#include "browser/BrowserProcess.h"
#include "browser/BrowserSession.h"
#include "browser/CaptureQueue.h"
#include "browser/DevToolsConnection.h"
#include "browser/MessageRouter.h"
#include "browser/NetworkMonitor.h"
#include "browser/PageFrames.h"
#include "browser/PageSession.h"
#include "core/ProgramFolders.h"
#include "core/TokenList.h"
#include "core/WindowMessageIds.h"
#include "platform/events/WindowMessages.h"
#include "platform/text/Exception.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>

namespace {

// What the session tells its owner: only the page loads and the lost connection matter here.
class BenchEvents : public BrowserEvents {
  public:
    int loads = 0;
    bool lost = false;
    void ConsoleLine(const QString&) override {}
    void ConsoleLine(QStringView, const QString&) override {}
    void BindingCalled(const QString&, QString, int) override {}
    void PageLoaded() override { ++loads; }
    void PageTextRead(const QString&) override {}
    void StepReported() override {}
    void ConnectionLost() override { lost = true; }
    void NavigationFailed(const QString&, const QString&, const QString&) override {}
};

// Takes the reader thread's messages in place of the main window.
class MessageReceiver : public QObject {
  public:
    explicit MessageReceiver(MessageRouter& router) : router_(router) {}
    bool event(QEvent* e) override {
        if (e->type() != plat::WindowMessageEvent::eventType())
            return QObject::event(e);
        auto* m = static_cast<plat::WindowMessageEvent*>(e);
        if (m->msg == WM_CDPMSG)
            router_.OnCDPMessage(m->wParam, std::move(m->text));
        return true;
    }

  private:
    MessageRouter& router_;
};

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype i = args.indexOf(QStringLiteral("--") + name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString url = option(args, QStringLiteral("url"));
    const QString script = option(args, QStringLiteral("script"), QStringLiteral("1"));
    const int calls = option(args, QStringLiteral("calls"), QStringLiteral("200")).toInt();
    const int warmup = option(args, QStringLiteral("warmup"), QStringLiteral("20")).toInt();

    DevToolsConnection cdp;
    BrowserProcess browser;
    browser.FChromeExe = option(args, QStringLiteral("browser"));
    browser.FProfileDir = option(args, QStringLiteral("profile"));
    browser.FCdpPort = option(args, QStringLiteral("port")).toInt();
    browser.FShowBrowserWindow = 0;
    TokenList tokens;
    NetworkMonitor network;
    BenchEvents events;
    // No program folder is read: the bench runs no include script and writes no file.
    const ProgramFolders folders;
    PageFrames frames(cdp);
    PageSession page(cdp, frames, tokens, network, events, folders);
    CaptureQueue captures(cdp, page, folders);
    BrowserSession session(cdp, browser, page, captures, events);
    MessageRouter router(cdp, frames, page, network, captures, events);
    MessageReceiver receiver(router);
    plat::MessageTarget::Set(&receiver);

    int status = 0;
    try {
        if (!session.InitCDPOnce())
            throw plat::Exception(QStringLiteral("the session did not start"));
        if (!url.isEmpty()) {
            const int before = events.loads;
            page.NavigateTo(url);
            if (!plat::ProcessEventsUntil([&] { return events.loads > before || events.lost; }, 30000) ||
                events.lost)
                throw plat::Exception(QStringLiteral("the page did not load: ") + url);
        }
        for (int i = 0; i < warmup; ++i)
            page.EvalJS(script);
        QStringList times;
        for (int i = 0; i < calls; ++i) {
            const auto start = std::chrono::steady_clock::now();
            page.EvalJS(script);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            times << QString::number(took.count(), 'f', 4);
        }
        std::printf("{\"kind\":\"eval\",\"calls\":[%s]}\n",
                    times.join(QLatin1Char(',')).toUtf8().constData());
    } catch (const plat::Exception& e) {
        std::fprintf(stderr, "morvexa-evalbench: %s\n", e.message().toUtf8().constData());
        status = 1;
    }
    session.SendBrowserClose();
    cdp.StopReaderThread();
    cdp.CloseDevToolsSocket();
    browser.EndBrowserProcess();
    plat::MessageTarget::Clear(&receiver);
    return status;
}
