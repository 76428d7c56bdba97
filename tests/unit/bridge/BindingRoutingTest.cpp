// The routing of the page script's binding calls to the bridge, with the DevTools connection
// going to a loopback WebSocket server instead of a browser.
#include "core/WindowMessageIds.h"
#include "tests/support/browser/FakeDevToolsFixture.h"
#include "tests/unit/bridge/BridgeFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class Routing : public testsupport::FakeDevToolsTest {
  protected:
    void SetUp() override {
        FakeDevToolsTest::SetUp();
        onOwners = std::make_unique<bridgetest::BridgeOnBrowser>(*owners, *f.window);
    }
    void deliver(const QString& text) { plat::PostWindowMessage(f.window.get(), WM_CDPMSG, 0, 0, text); }
    std::unique_ptr<bridgetest::BridgeOnBrowser> onOwners;
};

} // namespace

TEST_F(Routing, ABindingCallIsJudgedByItsOwnContext) {
    deliver(
        R"({"method":"Runtime.executionContextCreated","params":{"context":{"id":21,"origin":"file://"}}})");
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return f.logText().contains("Runtime.executionContextCreated: id=21"); }, 3000));
    ASSERT_TRUE(owners->frames.OnBindingCalled(21)); // a trusted caller came before
    deliver(
        R"({"method":"Runtime.bindingCalled","sessionId":"S1","params":{"name":"nativeHost",)"
        R"("payload":"{\"id\":\"a\",\"method\":\"SetGlobalVar\",\"params\":{\"key\":\"k\",\"value\":\"v1\"}}"}})");
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return f.logText().contains("OnBindingCalled refused"); }, 3000));
    EXPECT_FALSE(f.logText().contains("OnBindingCalled payload = "));
    deliver(
        R"({"method":"Runtime.bindingCalled","sessionId":"S1","params":{"name":"nativeHost","executionContextId":21,)"
        R"("payload":"{\"id\":\"b\",\"method\":\"SetGlobalVar\",\"params\":{\"key\":\"k\",\"value\":\"v2\"}}"}})");
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return f.logText().contains("OnBindingCalled payload = "); }, 3000));
}

TEST_F(Routing, ARefusedCallerDoesNotBecomeTheContextScriptsRunIn) {
    deliver(R"({"method":"Runtime.executionContextCreated","params":{"context":{"id":31,)"
            R"("origin":"http://untrusted.example:1"}}})");
    deliver(
        R"({"method":"Runtime.bindingCalled","sessionId":"S1","params":{"name":"nativeHost","executionContextId":31,)"
        R"("payload":"{\"id\":\"c\",\"method\":\"GetGlobalVar\",\"params\":{\"key\":\"k\"}}"}})");
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return f.logText().contains("OnBindingCalled refused"); }, 3000));
    EXPECT_EQ(owners->frames.ExecContextId(), 0);
    // The refusal is answered in the caller's own context.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return sent.count("origin not allowed") == 1; }, 3000));
    EXPECT_EQ(sent.count("\"contextId\":31"), 1);
}
