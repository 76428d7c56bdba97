// The main window's close while a handler waits for a DevTools reply further up the stack.
#include "tests/support/FakeWebSocketServer.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/FormFixture.h"
#include "tests/support/core/OwnersProbe.h"
#include "tests/support/core/WindowProbe.h"

#include <QTimer>
#include <gtest/gtest.h>

TEST(WindowClose, ClosingInsideANestedWaitEndsTheWaitFirst) {
    testsupport::FakeWebSocketServer server{[](testsupport::WsPeer& peer) {
        while (auto frame = peer.ReadFrame(60000))
            if (frame->opcode == 0x8)
                break;
    }};
    testsupport::FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build();
    ProgramOwners& owners = WindowProbe::owners(*form);
    OwnersProbe::cdp(owners).Connect(server.Url());
    bool closedInside = false;
    QTimer::singleShot(20, [&] {
        form->close();
        closedInside = WindowProbe::ini(*form) == nullptr; // the close handler must not have run yet
    });
    const QString reply = OwnersProbe::cdp(owners).SendAndWait(701, R"({"id":701})", 10000);
    EXPECT_EQ(reply, "{\"error\":\"timeout\"}");
    EXPECT_FALSE(closedInside);
    EXPECT_NE(WindowProbe::ini(*form), nullptr);
    // Once the waits have returned, the posted close runs the close handler.
    ASSERT_TRUE(
        testsupport::BrowserFixture::pumpUntil([&] { return WindowProbe::ini(*form) == nullptr; }, 3000));
    OwnersProbe::cdp(owners).CloseDevToolsSocket();
}
