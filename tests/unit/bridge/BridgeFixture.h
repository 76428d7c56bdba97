#pragma once
// The bridge on the browser's owners, with the native commands and the PDF commands it calls, wired as
// the composition wires them: the page script's calls go to the bridge, the target events to the PDF
// viewer. No compliance review is built.
#include "bridge/PageBridge.h"
#include "review/PdfCommands.h"
#include "tests/support/commands/NativesOnBrowser.h"

#include <memory>

namespace bridgetest {

struct BridgeOnBrowser {
    BridgeOnBrowser(testsupport::BrowserOwners& owners, testsupport::BrowserWindow& window)
        : owners_(owners), natives(testsupport::NativeOwnersOn(owners, window, desktop)),
          pdf(owners.cdp, owners.page),
          bridge(BridgeOwners{owners.cdp, owners.page, owners.frames, owners.browserSession, owners.captures,
                              owners.browser, owners.tokens, natives, pdf, owners.folders, nullptr}) {
        owners.WatchTargets(&pdf.viewer);
        owners.onBindingCalled = [this](const QString& sessionId, QString payload, int callingContext) {
            bridge.OnBindingCalled(sessionId, std::move(payload), callingContext);
        };
    }
    ~BridgeOnBrowser() {
        owners_.onBindingCalled = nullptr;
        owners_.WatchTargets(nullptr);
    }
    BridgeOnBrowser(const BridgeOnBrowser&) = delete;
    BridgeOnBrowser& operator=(const BridgeOnBrowser&) = delete;

  private:
    testsupport::BrowserOwners& owners_;

  public:
    plat::desktop::Desktop desktop;
    NativeCommandInterpreter natives;
    PdfCommands pdf;
    PageBridge bridge;
};

} // namespace bridgetest
