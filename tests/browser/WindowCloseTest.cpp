// The main window's close against a real headless browser: the browser ends with it, and
// captures asked for before the close are written first.
#include "tests/support/FakeHttpServer.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/FormFixture.h"
#include "tests/support/core/OwnersProbe.h"
#include "tests/support/core/WindowProbe.h"

#include <csignal>
#include <gtest/gtest.h>

using testsupport::BrowserFixture;
using testsupport::FakeHttpServer;

namespace {

// The window built in a program folder set up for the test browser, its session started.
class WindowClose : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::WriteBrowserConfig(f.dir);
        form = f.build();
        ASSERT_TRUE(OwnersProbe::browserSession(owners()).InitCDPOnce()) << f.logText().toStdString();
    }
    ProgramOwners& owners() { return WindowProbe::owners(*form); }

    testsupport::FormFixture f;
    TForm1* form = nullptr;
};

} // namespace

TEST_F(WindowClose, ClosingTheWindowClosesTheBrowser) {
    const pid_t pid = pid_t(OwnersProbe::browser(owners()).FChromeProcess->pid());
    form->FormClose();
    EXPECT_FALSE(OwnersProbe::browser(owners()).FChromeProcess);
    EXPECT_TRUE(f.closingBrowser.Holds()); // handed on, closing
    // As the program ends: the window goes, then the browser is waited for.
    f.destroy();
    EXPECT_NE(::kill(pid, 0), 0); // the browser process is gone
    EXPECT_FALSE(f.logText().contains("the browser did not close by itself")) << f.logText().toStdString();
}

TEST_F(WindowClose, TheWindowsCloseWaitsForCapturesAskedForBeforeIt) {
    FakeHttpServer server;
    server.SetReply("/page.html", testsupport::HtmlPage("<html><body>to print</body></html>"));
    const QString url = server.Url("/page.html");
    OwnersProbe::page(owners()).NavigateTo(url);
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] {
        try {
            return OwnersProbe::page(owners()).EvalJS("location.href + '|' + document.readyState") ==
                   url + "|complete";
        } catch (const plat::Exception&) {
            return false;
        }
    }));
    OwnersProbe::captures(owners()).SaveToPDF("late");
    OwnersProbe::captures(owners()).SaveToPNG("late");
    // What a signal does: the window's close. No reply can have been handled yet.
    EXPECT_FALSE(f.dir.read("out/late.pdf").startsWith("%PDF"));
    form->close();
    EXPECT_TRUE(f.logText().contains("FormClose - waiting for captures"));
    EXPECT_TRUE(f.dir.read("out/late.pdf").startsWith("%PDF")) << f.logText().toStdString();
    EXPECT_TRUE(f.dir.read("out/late.png").startsWith("\x89PNG"));
    EXPECT_FALSE(OwnersProbe::browser(owners()).FChromeProcess);
}
