// The developer-tools action where it cannot press a key: no browser, or no X11 display.
#include "ActionFixture.h"
#include "tests/support/ScopedEnv.h"

#include <unistd.h>

using actiontest::ActionTest;

using testsupport::ScopedEnv;

TEST_F(ActionTest, WithoutABrowserOnlyTheFirstLineIsLogged) {
    // With no browser process the call ends after its opening line, so a count of one also rules
    // out a later failure line.
    owners->browser.ChromePid = 0;
    owners->browser.ShowDevTools();
    const QString log = f.logText();
    EXPECT_EQ(log.count("ShowDevTools"), 1);
    EXPECT_TRUE(log.contains("ShowDevTools(F12)"));
}

TEST_F(ActionTest, WithoutAnX11DisplayTheFailureIsLogged) {
    const struct {
        const char* display;
        const char* wayland;
        const char* line;
    } cases[] = {
        {nullptr, nullptr, "ShowDevTools EX: no X11 display: DISPLAY is not set"},
        {nullptr, "wayland-0", "ShowDevTools EX: no X11 display: a Wayland session without X11"},
        {"127.0.0.1:999", nullptr, "ShowDevTools EX: cannot open the X11 display 127.0.0.1:999"},
    };
    // The test's own process id is non-zero, which takes the call past the no-browser case and on
    // to the display.
    owners->browser.ChromePid = static_cast<quint32>(::getpid());
    for (const auto& c : cases) {
        const ScopedEnv display("DISPLAY", c.display);
        const ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        owners->browser.ShowDevTools();
        // The log keeps growing over the cases. Each expected line is different, so an earlier
        // case cannot satisfy a later one.
        EXPECT_TRUE(f.logText().contains(c.line)) << c.line << "\n" << f.logText().toStdString();
    }
    owners->browser.ChromePid = 0;
    // Counted over all three cases: no key press is logged when the display could not be opened.
    EXPECT_EQ(f.logText().count("SendInput"), 0);
}
