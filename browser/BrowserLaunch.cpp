#include "browser/BrowserLaunch.h"

#include "platform/http/HttpClient.h"
#include "platform/json/Json.h"
#include "platform/process/Termination.h"
#include "platform/text/Exception.h"

#include <QElapsedTimer>
#include <QThread>
#include <unistd.h>

namespace {

// How soon the endpoint is asked again while the browser is still starting.
constexpr unsigned long kEndpointPollMs = 15;

QString endpointUrl(int port) {
    return QStringLiteral("http://127.0.0.1:%1/json/version").arg(port);
}

} // namespace

QString ResolveBrowserProgram(const QString& configured) {
    // Trimming serves the test only: a setting of blanks counts as empty, any other is returned
    // unchanged.
    if (!configured.trimmed().isEmpty())
        return configured;
    return plat::FindOnPath({QStringLiteral("chromium"), QStringLiteral("chromium-browser"),
                             QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable")});
}

QStringList BrowserArguments(int port, const QString& profileDir, int showWindow, bool runningAsRoot) {
    QStringList args;
    args << QStringLiteral("--remote-debugging-port=%1").arg(port);
    if (showWindow == 0)
        args << QStringLiteral("--headless");
    args << QStringLiteral("--user-data-dir=") + profileDir;
    // The browser refuses to start as root with its sandbox on.
    if (runningAsRoot)
        args << QStringLiteral("--no-sandbox");
    args << QStringLiteral("--disable-backgrounding-occluded-windows")
         << QStringLiteral("--disable-renderer-backgrounding") << QStringLiteral("--new-window")
         << QStringLiteral("about:blank");
    return args;
}

bool LaunchChrome(const QString& program, const QString& profileDir, int port, int showWindow,
                  std::unique_ptr<plat::ChildProcess>* process, QString* error) {
    const QString exe = ResolveBrowserProgram(program);
    if (exe.isEmpty()) {
        if (error)
            *error = QStringLiteral("no browser found on PATH (chromium, chromium-browser, google-chrome)");
        return false;
    }
    auto child = std::make_unique<plat::ChildProcess>();
    if (!child->Start(exe, BrowserArguments(port, profileDir, showWindow, ::geteuid() == 0), error,
                      /*captureErrors=*/true)) {
        // The system's reason, and the program it was given for.
        if (error)
            *error += QStringLiteral(" (the browser program \"%1\")").arg(exe);
        return false;
    }
    if (process)
        *process = std::move(child);
    return true;
}

QString AnnouncedDevToolsUrl(const QByteArray& line) {
    static const QByteArray marker = "DevTools listening on ";
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return {};
    const QString url = QString::fromUtf8(line.mid(at + marker.size())).trimmed();
    if (!url.startsWith(QLatin1String("ws://")) || PortOfWsUrl(url) == 0)
        return {};
    return url;
}

int PortOfWsUrl(const QString& url) {
    if (!url.startsWith(QLatin1String("ws://"), Qt::CaseInsensitive))
        return 0;
    // The authority's last ":" outside an IPv6 literal's brackets starts the port.
    const QString authority = url.mid(5).section(QLatin1Char('/'), 0, 0);
    // In "[::1]:9222" the last colon, at 5, lies after the bracket at 4 and starts the port; in
    // "[::1]" it lies at 2, inside the brackets, so the result is 0.
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || colon < authority.lastIndexOf(QLatin1Char(']')))
        return 0;
    bool ok = false;
    const int port = authority.mid(colon + 1).toInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

bool WaitForCdpEndpoint(int port, unsigned timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    plat::http::Request request;
    request.url = endpointUrl(port);
    request.connectTimeoutMs = 1000;
    request.totalTimeoutMs = 1000;
    for (;;) {
        if (quint64(clock.elapsed()) >= timeoutMs || plat::TerminationRequested())
            return false;
        const plat::http::Response r = plat::http::Get(request);
        if (r.ok() && r.status == 200)
            return !r.body.isEmpty();
        QThread::msleep(kEndpointPollMs);
    }
}

QString WsUrlFromVersionBody(const QByteArray& body) {
    const auto root = plat::json::ParseUtf8(body);
    if (!root)
        throw plat::Exception(QStringLiteral("Invalid JSON from /json/version"));
    if (!root->isObject())
        throw plat::Exception(QStringLiteral("JSON root is not an object"));
    const plat::json::Value* url = root->find(u"webSocketDebuggerUrl");
    if (!url)
        throw plat::Exception(QStringLiteral("webSocketDebuggerUrl not found"));
    return url->text();
}

QString GetBrowserWsUrl(int port) {
    plat::http::Request request;
    request.url = endpointUrl(port);
    // This request is made once, without a retry, so it gets longer limits than the polling does.
    request.connectTimeoutMs = 5000;
    request.totalTimeoutMs = 10000;
    const plat::http::Response r = plat::http::Get(request);
    if (!r.ok())
        throw plat::Exception(QStringLiteral("GET /json/version failed: ") + r.errorText);
    if (r.status != 200)
        throw plat::Exception(QStringLiteral("GET /json/version failed: HTTP %1").arg(r.status));
    return WsUrlFromVersionBody(r.body);
}
