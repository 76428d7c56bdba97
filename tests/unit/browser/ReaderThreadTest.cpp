// The reader thread's lines and posts, with the DevTools connection going to a loopback
// WebSocket server that sends what each case gives and then ends the connection its way.
#include "tests/support/FakeWebSocketServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/browser/BrowserOwnersFixture.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using testsupport::WsPeer;

namespace {

// The reader's lines of the log, each from its name on.
QStringList readerLines(const QString& log) {
    QStringList lines;
    for (const QString& line : log.split(QStringLiteral("\r\n"))) {
        const qsizetype at = line.indexOf(QStringLiteral("TCDPReaderThread"));
        if (at >= 0)
            lines << line.mid(at);
    }
    return lines;
}

} // namespace

TEST(ReaderThread, LogsEachMessageAndHowItsLoopEnded) {
    const QString ctor = QStringLiteral("TCDPReaderThread ctor: hwnd=%1");
    const QString start = QStringLiteral("TCDPReaderThread Execute: start");
    const QString posted = QStringLiteral("TCDPReaderThread: PostMessage(WM_CDPMSG)");
    const QString empty = QStringLiteral("TCDPReaderThread: empty msg → break");
    const QString end = QStringLiteral("TCDPReaderThread Execute: end");
    const struct {
        const char* name;
        std::function<void(WsPeer&)> peer;
        QStringList lines; // after the constructor's
        int windowMessages;
        bool disconnected;
    } cases[] = {
        {"two messages, then a close",
         [](WsPeer& p) {
             p.SendText(R"({"a":1})");
             // Five UTF-16 code units in thirteen bytes.
             p.SendText(QStringLiteral("日本語😀").toUtf8());
             p.SendClose(1000);
         },
         {start, "TCDPReaderThread WS_Recv returned, len=7", posted,
          "TCDPReaderThread WS_Recv returned, len=5", posted, "TCDPReaderThread WS_Recv returned, len=0",
          empty, end},
         2,
         false},
        {"the connection reset",
         [](WsPeer& p) {
             p.SendText(R"({"b":2})");
             p.Abort();
         },
         {start, "TCDPReaderThread WS_Recv returned, len=7", posted,
          "TCDPReaderThread WS_Recv returned, len=0", empty, end},
         1,
         false},
        {"a message too large to take",
         [](WsPeer& p) { p.SendFrameHeader(0x1, 1ull << 40); },
         {start, "TCDPReaderThread: exception → notify error", end},
         1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::BrowserOwnersFixture f;
        f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
        f.dir.write("prompt1.txt", "p");
        testsupport::BrowserOwners* owners = f.build();
        testsupport::FakeWebSocketServer server([&](WsPeer& peer) {
            c.peer(peer);
            peer.WaitForEnd(30000);
        });
        owners->cdp.Connect(server.Url());
        owners->cdp.StartReaderThread();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return f.logText().contains(end); }, 10000))
            << f.logText().toStdString();
        // What the reader posted before its last line is handled now.
        plat::ProcessMessages();
        const QString log = f.logText();
        const quint32 window = quint32(quintptr(static_cast<const void*>(f.window.get())) & 0xFFFFFFFFu);
        EXPECT_EQ(readerLines(log),
                  QStringList{ctor.arg(QStringLiteral("%1").arg(window, 8, 16, QLatin1Char('0')).toUpper())} +
                      c.lines)
            << log.toStdString();
        EXPECT_EQ(log.count("WndProc:WM_CDPMSG"), c.windowMessages);
        EXPECT_EQ(f.window->Memo1Lines->Text().count("[CDP] disconnected"), c.disconnected ? 1 : 0);
        owners->cdp.StopReaderThread();
        owners->cdp.CloseDevToolsSocket();
    }
}
