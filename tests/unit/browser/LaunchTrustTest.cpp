// Only the browser the program launched is spoken to: a stand-in that squats the DevTools
// port, or one that answers /json/version with an address the launched browser did not
// announce, gets no connection and nothing it sends is carried out.
#include "browser/BrowserLaunch.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FakeWebSocketServer.h"
#include "tests/support/browser/StandInBrowserFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using testsupport::BrowserOwnersFixture;
using testsupport::FakeHttpServer;
using testsupport::FakeWebSocketServer;
using testsupport::WsPeer;

namespace {

// A stand-in for a browser: answers the start-up requests, then announces a file:
// document and a binding call from it that would start a program writing the marker.
void standInScript(WsPeer& peer, const QString& marker) {
    while (auto frame = peer.ReadFrame(10000)) {
        if (frame->opcode == 0x8)
            return;
        const int id = testsupport::AnswerAsStandIn(peer, frame->payload);
        if (id == 202) {
            peer.SendText(
                R"({"method":"Runtime.executionContextCreated","sessionId":"S","params":{"context":)"
                R"({"id":7,"origin":"file://","name":"","auxData":{"isDefault":true,"frameId":"F"}}}})");
            peer.SendText(
                R"({"method":"Runtime.bindingCalled","sessionId":"S","params":{"name":"nativeHost",)"
                R"("executionContextId":7,"payload":"{\"id\":\"x\",\"method\":\"RunProgram\",)"
                R"(\"params\":{\"exe\":\"/usr/bin/touch\",\"args\":\")" +
                marker.toUtf8() + R"(\"}}"}})");
        }
    }
}

// Joins the two fake servers: the HTTP one answers /json/version with the WebSocket one's address,
// so a client that believes the answer ends up in standInScript. The WebSocket handler captures
// this, so an instance must stay where it was built. Members are destroyed in reverse order, which
// keeps marker alive for as long as ws may still read it.
struct StandIn {
    explicit StandIn(const QString& marker) : marker(marker) {
        // The reply is set in the constructor's body because it needs ws.Url(), and ws exists only
        // after the members are initialised.
        http.SetReply("/json/version",
                      testsupport::ContentReply("application/json",
                                                "{\"Browser\":\"Chrome/1\",\"webSocketDebuggerUrl\":\"" +
                                                    ws.Url().toUtf8() + "\"}"));
    }
    QString marker;
    FakeWebSocketServer ws{[this](WsPeer& peer) { standInScript(peer, marker); }};
    FakeHttpServer http;
};

void writeConfig(BrowserOwnersFixture& f, const QByteArray& chromeExe, int port) {
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\nShowBrowserWindow=0\r\nChromeExe=" +
                                  chromeExe + "\r\nPort=" + QByteArray::number(port) +
                                  "\r\nProfileDir=" + f.dir.file("profile").toUtf8() + "\r\n");
    f.dir.write("prompt1.txt", "p");
}

} // namespace

TEST(LaunchTrust, AStandInSquattingThePortIsNeverConnectedTo) {
    BrowserOwnersFixture f;
    StandIn standIn(f.dir.file("marker"));
    // The stand-in's program would be started if the browser were launched: it must not be.
    writeConfig(f, "/usr/bin/false", standIn.http.port());
    testsupport::BrowserOwners* owners = f.build();

    EXPECT_FALSE(owners->browserSession.InitCDPOnce());
    EXPECT_TRUE(
        f.logText().contains(QStringLiteral("Chrome起動に失敗: port %1 is already in use by another program")
                                 .arg(standIn.http.port())))
        << f.logText().toStdString();
    EXPECT_TRUE(standIn.http.Requests().empty());
    EXPECT_TRUE(standIn.ws.RequestHeads().isEmpty());
    EXPECT_FALSE(owners->browser.FChromeProcess);
    EXPECT_FALSE(owners->browserSession.FCdpReady());
    testsupport::PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(QFile::exists(standIn.marker));
}

TEST(LaunchTrust, AnEndpointAnsweringAnotherAddressThanTheAnnouncedOneIsRefused) {
    BrowserOwnersFixture f;
    StandIn standIn(f.dir.file("marker"));
    // The launched "browser" announces its address on its standard error, as Chromium
    // does, on the port where the stand-in answers /json/version with its own address.
    const QString announced =
        QStringLiteral("ws://127.0.0.1:%1/devtools/browser/launched").arg(standIn.http.port());
    f.dir.write("browser.sh",
                "#!/bin/sh\necho 'DevTools listening on " + announced.toUtf8() + "' >&2\nexec sleep 60\n");
    QFile::setPermissions(f.dir.file("browser.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeConfig(f, f.dir.file("browser.sh").toUtf8(), 0);
    testsupport::BrowserOwners* owners = f.build();

    EXPECT_FALSE(owners->browserSession.InitCDPOnce());
    EXPECT_TRUE(
        f.logText().contains(QStringLiteral("InitCDPOnce Error: refused: /json/version on port %1 answers "
                                            "%2, but the launched browser announced %3")
                                 .arg(standIn.http.port())
                                 .arg(standIn.ws.Url(), announced)))
        << f.logText().toStdString();
    EXPECT_FALSE(standIn.http.Requests().empty()); // it was asked, and not believed
    EXPECT_TRUE(standIn.ws.RequestHeads().isEmpty());
    EXPECT_FALSE(owners->browser.FChromeProcess); // the launched process was ended
    testsupport::PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(QFile::exists(standIn.marker));
}

TEST(LaunchTrust, ABrowserThatEndsWithoutAnnouncingIsNotWaitedFor) {
    BrowserOwnersFixture f;
    writeConfig(f, "/bin/true", 0);
    testsupport::BrowserOwners* owners = f.build();
    EXPECT_FALSE(owners->browserSession.InitCDPOnce());
    EXPECT_TRUE(f.logText().contains("InitCDPOnce: the launched browser announced no DevTools address"));
    EXPECT_TRUE(f.logText().contains("CDP待機タイムアウト（/json/versionに応答なし）"));
}

TEST(LaunchTrust, TheAnnouncedAddress) {
    const struct {
        const char* line;
        const char* url;
        int port;
    } cases[] = {
        {"DevTools listening on ws://127.0.0.1:9222/devtools/browser/ab-12",
         "ws://127.0.0.1:9222/devtools/browser/ab-12", 9222},
        {"\tDevTools listening on ws://[::1]:41000/devtools/browser/x \r",
         "ws://[::1]:41000/devtools/browser/x", 41000},
        {"DevTools listening on http://127.0.0.1:9222/x", "", 0},
        {"DevTools listening on ws://127.0.0.1/devtools/browser/x", "", 0},
        {"[123:ERROR] bind() failed: Address already in use (98)", "", 0},
    };
    for (const auto& c : cases) {
        const QString url = AnnouncedDevToolsUrl(QByteArray(c.line));
        EXPECT_EQ(url, QString::fromLatin1(c.url)) << c.line;
        // For the refused lines this passes an empty address on, which must give port 0.
        EXPECT_EQ(PortOfWsUrl(url), c.port) << c.line;
    }
}
