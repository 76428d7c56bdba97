#pragma once
// The actions' tests run on the fake DevTools connection of the test support.
#include "core/ProgramFolders.h"
#include "tests/support/browser/FakeDevToolsFixture.h"

namespace actiontest {
using ActionTest = testsupport::FakeDevToolsTest;
using testsupport::SentTexts;

// The fixture's program folder, as the window hands it to the actions.
inline QString ProgramFolderOf(const testsupport::BrowserOwnersFixture& f) {
    return ProgramFoldersOf(f.dir.path()).exe;
}
} // namespace actiontest
