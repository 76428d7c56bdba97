#include "tests/support/core/BrowserFixture.h"

#include "platform/text/Exception.h"
#include "platform/ui/WindowMessages.h"
#include "shell/JsonText.h"
#include "shell/MainWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

quint16 FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

BrowserFixture::BrowserFixture(const QByteArray& extraConfig) {
    port = FreeLoopbackPort();
    // The first of two equal keys counts, so extra lines come first.
    const QByteArray config = "[Browser]\r\n" + extraConfig +
                              "ChromeExe=" MORVEXA_SOURCE_DIR "/tests/support/chromium-test\r\n"
                              "ShowBrowserWindow=0\r\nSaveLog=1\r\nUserAgent=\r\nPort=" +
                              QByteArray::number(port) + "\r\nProfileDir=" + dir.file("profile").toUtf8() +
                              "\r\n";
    dir.write("config.ini", config);
    dir.write("prompt1.txt", "p");
}

void BrowserFixture::startProgram(QProcess& program, const QProcessEnvironment& extra) {
    const QString exe = dir.file("morvexa");
    if (!QFile::exists(exe))
        QFile::copy(MORVEXA_BIN_DIR "/morvexa", exe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVEXA_UNATTENDED", "1");
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert(extra);
    program.setProcessEnvironment(env);
    program.start(exe, {});
    program.waitForStarted(10000);
}

bool BrowserFixture::browserOfProfileRuns() const {
    QProcess pgrep;
    pgrep.start("pgrep", {"-f", dir.file("profile")});
    pgrep.waitForFinished(5000);
    return !pgrep.readAllStandardOutput().trimmed().isEmpty();
}

BrowserFixture::~BrowserFixture() {
    if (form)
        form->FormClose();
    destroy();
}

bool BrowserFixture::start() {
    form = build();
    return form->page.InitCDPOnce();
}

bool BrowserFixture::pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    // A test's condition may change with no event to wake the wait (a fake server's thread,
    // a file the browser writes): it is looked at again every 10 ms as well.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (condition())
            return true;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        if (plat::ProcessEventsUntil(condition, int(qMin<qint64>(10, left))))
            return true;
    }
}

QString BrowserFixture::eval(const QString& script) {
    return form->page.EvalJS(script);
}

bool BrowserFixture::navigate(const QString& url, int timeoutMs) {
    form->cdp.SendCDP(
        QStringLiteral(
            "{\"id\":%1,\"sessionId\":\"%2\",\"method\":\"Page.navigate\",\"params\":{\"url\":%3}}")
            .arg(form->cdp.NextCDPId())
            .arg(form->page.StrGSession1, JsonQuote(url)));
    return pumpUntil(
        [&] {
            try {
                return eval(QStringLiteral("location.href + '|' + document.readyState")) ==
                       url + QStringLiteral("|complete");
            } catch (const plat::Exception&) {
                return false;
            }
        },
        timeoutMs);
}

} // namespace testsupport
