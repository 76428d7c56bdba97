#pragma once
// A QApplication for tests that need widgets or an event loop (offscreen platform).
namespace testsupport {
void EnsureQtApplication();
}
