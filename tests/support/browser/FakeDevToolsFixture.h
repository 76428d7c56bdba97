#pragma once
// The browser's owners in a temporary program folder, with the DevTools connection going to a
// loopback WebSocket server that records every text the program sends and answers what a derived
// fixture answers.
#include "tests/support/FakeWebSocketServer.h"
#include "tests/support/browser/BrowserOwnersFixture.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace testsupport {

class SentTexts {
  public:
    void add(const QByteArray& text) {
        std::lock_guard g(lock_);
        texts_.push_back(text);
    }
    std::vector<QByteArray> texts() const {
        std::lock_guard g(lock_);
        return texts_;
    }
    // How many texts hold the part.
    int count(const QByteArray& part) const {
        int n = 0;
        for (const auto& t : texts())
            n += t.contains(part) ? 1 : 0;
        return n;
    }
    // Waits until that many texts have arrived.
    bool waitFor(std::size_t count, int timeoutMs = 5000) const {
        return PumpUntil([&] { return texts().size() >= count; }, timeoutMs);
    }

  private:
    mutable std::mutex lock_;
    std::vector<QByteArray> texts_;
};

class FakeDevToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
        f.dir.write("prompt1.txt", "p");
        owners = f.build();
        owners->cdp.Connect(server.Url());
        owners->page.Attach(QString(), QStringLiteral("S1"));
    }
    void TearDown() override {
        owners->cdp.CloseDevToolsSocket();
        // The peer's script has ended before a derived fixture's answers go away.
        server.WaitForScripts(1);
    }

    // What the peer sends back for a text the program sent, once it is recorded: nothing here.
    virtual void Answer(testsupport::WsPeer&, const QByteArray&) {}

    SentTexts sent;
    testsupport::FakeWebSocketServer server{[this](testsupport::WsPeer& peer) {
        while (auto frame = peer.ReadFrame(60000)) {
            if (frame->opcode == 0x8)
                break;
            sent.add(frame->payload);
            Answer(peer, frame->payload);
        }
    }};
    testsupport::BrowserOwnersFixture f;
    BrowserOwners* owners = nullptr;
};

} // namespace testsupport
