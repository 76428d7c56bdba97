#include "tests/support/core/BrowserFixture.h"

#include "browser/BrowserLaunch.h"
#include "core/JsonText.h"
#include "platform/events/WindowMessages.h"
#include "platform/text/Exception.h"
#include "tests/support/core/OwnersProbe.h"

#include <QFile>

namespace testsupport {

BrowserFixture::BrowserFixture(const QByteArray& extraConfig) {
    // A posted close (a run's end) closes as the window's close does.
    window->onClose = [this] { close(); };
    WriteBrowserConfig(dir, extraConfig);
}

void BrowserFixture::startProgram(QProcess& program, const QProcessEnvironment& extra,
                                  const QStringList& unset) {
    const QString exe = dir.file("morvexa");
    if (!QFile::exists(exe))
        QFile::copy(MORVEXA_BIN_DIR "/morvexa", exe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVEXA_UNATTENDED", "1");
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert(extra);
    for (const QString& name : unset)
        env.remove(name);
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
    if (owners)
        close();
    destroy();
}

bool BrowserFixture::start() {
    owners = build();
    const bool started = OwnersProbe::browserSession(*owners).InitCDPOnce();
    port = quint16(PortOfWsUrl(OwnersProbe::cdp(*owners).WsUrl));
    return started;
}

bool BrowserFixture::pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    return PumpUntil(condition, timeoutMs);
}

QString BrowserFixture::eval(const QString& script) {
    return OwnersProbe::page(*owners).EvalJS(script);
}

bool BrowserFixture::navigate(const QString& url, int timeoutMs) {
    OwnersProbe::cdp(*owners).SendCDP(
        QStringLiteral(
            "{\"id\":%1,\"sessionId\":\"%2\",\"method\":\"Page.navigate\",\"params\":{\"url\":%3}}")
            .arg(OwnersProbe::cdp(*owners).NextCDPId())
            .arg(OwnersProbe::page(*owners).SessionId(), JsonQuote(url)));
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
