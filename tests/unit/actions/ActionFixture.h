#pragma once
// The actions' tests run on the fake DevTools connection of the test support.
#include "tests/support/core/FakeDevToolsFixture.h"

namespace actiontest {
using ActionTest = testsupport::FakeDevToolsTest;
using testsupport::SentTexts;
} // namespace actiontest
