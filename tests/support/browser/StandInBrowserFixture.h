#pragma once
// The browser's owners with their session started against a stand-in browser: a
// launched script that announces the loopback WebSocket server as its DevTools address and ends
// when the program's connection to it closes, as a browser that was asked to close does. The
// server answers /json/version with that address and every request with an empty result (the
// page target "T" and its session "S" at the start-up), and records the texts the program sends.
#include "tests/support/FakeWebSocketServer.h"
#include "tests/support/browser/FakeDevToolsFixture.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <vector>

namespace testsupport {

// Answers a request of the program as the stand-in does: the page target "T" to Target.getTargets,
// the session "S" to Target.attachToTarget, an empty result to any other; returns the request's
// id, -1 for a text without one (not answered).
int AnswerAsStandIn(WsPeer& peer, const QByteArray& request);

class StandInBrowserTest : public ::testing::Test {
  protected:
    // Lines for the section Browser, before the owners are built.
    virtual QByteArray extraConfig() const { return {}; }
    // What a level above builds on the owners before the session starts.
    virtual void BuildOnOwners() {}

    void SetUp() override;
    void TearDown() override;

    // The texts sent after the start-up's requests, in order.
    std::vector<QByteArray> sentSinceStart() const;
    // The next id of the 1001 counter after the start-up: one past its largest in the start-up.
    int nextStartUpCounterId() const;

    SentTexts sent;
    FakeWebSocketServer server{[this](WsPeer& peer) { serve(peer); }, versionAnswering()};
    BrowserOwnersFixture f;
    BrowserOwners* owners = nullptr;

  private:
    static WsHandshake versionAnswering();
    void serve(WsPeer& peer);
    std::size_t startTexts_ = 0;
};

} // namespace testsupport
