#include "tests/support/browser/StandInBrowserFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <csignal>

namespace testsupport {
namespace {

int idOf(const QByteArray& text) {
    static const QRegularExpression id(QStringLiteral("^\\{\"id\":(\\d+)"));
    const QRegularExpressionMatch m = id.match(QString::fromUtf8(text));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

int AnswerAsStandIn(WsPeer& peer, const QByteArray& request) {
    const int id = idOf(request);
    if (id < 0)
        return id;
    const QByteArray idText = QByteArray::number(id);
    if (request.contains("\"method\":\"Target.getTargets\""))
        peer.SendText("{\"id\":" + idText +
                      ",\"result\":{\"targetInfos\":[{\"targetId\":\"T\",\"type\":\"page\",\"url\":\"\"}]}}");
    else if (request.contains("\"method\":\"Target.attachToTarget\""))
        peer.SendText("{\"id\":" + idText + ",\"result\":{\"sessionId\":\"S\"}}");
    else
        peer.SendText("{\"id\":" + idText + ",\"result\":{}}");
    return id;
}

WsHandshake StandInBrowserTest::versionAnswering() {
    WsHandshake handshake;
    handshake.answerVersion = true;
    return handshake;
}

void StandInBrowserTest::SetUp() {
    const QString script = f.dir.file("browser.sh");
    f.dir.write("browser.sh", "#!/bin/sh\necho $$ > '" + f.dir.file("browser.pid").toUtf8() +
                                  "'\necho 'DevTools listening on " + server.Url().toUtf8() +
                                  "' >&2\nexec sleep 60\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteBrowserConfig(f.dir, extraConfig() + "ChromeExe=" + script.toUtf8() + "\r\n");
    owners = f.build();
    BuildOnOwners();
    ASSERT_TRUE(owners->browserSession.InitCDPOnce()) << f.logText().toStdString();
    // The binding's reply, the start-up's last, is sent once its request is recorded.
    startTexts_ = sent.texts().size();
}

void StandInBrowserTest::TearDown() {
    f.close();
    server.WaitForScripts(1);
}

std::vector<QByteArray> StandInBrowserTest::sentSinceStart() const {
    const std::vector<QByteArray> all = sent.texts();
    return {all.begin() + qsizetype(std::min(startTexts_, all.size())), all.end()};
}

int StandInBrowserTest::nextStartUpCounterId() const {
    int last = 1000;
    const std::vector<QByteArray> all = sent.texts();
    for (std::size_t i = 0; i < startTexts_ && i < all.size(); ++i) {
        const int id = idOf(all[i]);
        if (id > 1000 && id <= 2000)
            last = std::max(last, id);
    }
    return last + 1;
}

void StandInBrowserTest::serve(WsPeer& peer) {
    while (auto frame = peer.ReadFrame(60000)) {
        if (frame->opcode == 0x8)
            break;
        const QByteArray& text = frame->payload;
        sent.add(text);
        AnswerAsStandIn(peer, text);
        // The blank page of a navigation's reset loads at once; no other page ever does.
        if (text.contains("\"method\":\"Page.navigate\",\"params\":{\"url\":\"about:blank\"}"))
            peer.SendText(R"({"method":"Page.loadEventFired","sessionId":"S","params":{"timestamp":1}})");
    }
    // Its connection closed, the stand-in ends.
    bool ok = false;
    const pid_t pid = pid_t(f.dir.read("browser.pid").trimmed().toInt(&ok));
    if (ok && pid > 0)
        ::kill(pid, SIGTERM);
}

} // namespace testsupport
