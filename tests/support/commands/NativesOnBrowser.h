#pragma once
// The native command interpreter on the browser's owners, handed them as the composition hands
// them; no SQL engine at this level: a SQL script fails.
#include "commands/NativeCommandInterpreter.h"
#include "platform/desktop/Desktop.h"
#include "tests/support/browser/BrowserOwnersFixture.h"

namespace testsupport {

inline NativeCommandOwners NativeOwnersOn(BrowserOwners& owners, BrowserWindow& window,
                                          plat::desktop::Desktop& desktop) {
    return NativeCommandOwners{&owners.page,
                               &owners.cdp,
                               &owners.tokens,
                               window.Memo1Lines,
                               &desktop,
                               window.mainWindow,
                               [](const QString&) { return 1; },
                               owners.folders,
                               {}};
}

} // namespace testsupport
