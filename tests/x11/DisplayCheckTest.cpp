// Whether Qt's platform plugin could start, judged before Qt starts, on the test's display.
#include "platform/desktop/DisplayCheck.h"
#include "tests/support/ScopedEnv.h"

#include <QByteArray>
#include <gtest/gtest.h>

using plat::desktop::DisplayAvailable;
using plat::desktop::QtPlatformCandidates;

using testsupport::ScopedEnv;

TEST(DisplayCheck, TheCommandLineThenTheEnvironmentNameThePlugins) {
    const ScopedEnv session("XDG_SESSION_TYPE", nullptr);
    {
        const ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
        EXPECT_EQ(QtPlatformCandidates({"morvexa"}), QStringList{"xcb"});
    }
    const ScopedEnv platform("QT_QPA_PLATFORM", "wayland;xcb");
    EXPECT_EQ(QtPlatformCandidates({"morvexa"}), (QStringList{"wayland", "xcb"}));
    EXPECT_EQ(QtPlatformCandidates({"morvexa", "-platform", "offscreen"}), QStringList{"offscreen"});
    EXPECT_EQ(QtPlatformCandidates({"morvexa", "--platform", "minimal"}), QStringList{"minimal"});
}

TEST(DisplayCheck, APluginThatNeedsADisplayNeedsOneThatOpens) {
    const QByteArray display = qgetenv("DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "the x11 tests run on a display";
    // The test's own connection for its whole length: a server that resets when its last client
    // leaves would otherwise reset after each check, and refuse the next one while it does.
    const plat::desktop::DisplayProbe held(
        QStringList{QStringLiteral("morvexa"), QStringLiteral("-platform"), QStringLiteral("xcb")});
    ASSERT_TRUE(held.available());
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent");
    const struct {
        const char* platform;
        const char* display; // null: unset
        QStringList arguments;
        bool available;
    } cases[] = {
        {"xcb", display.constData(), {"morvexa"}, true},
        {"xcb", nullptr, {"morvexa"}, false},
        {"xcb", ":65432", {"morvexa"}, false},
        {"xcb", nullptr, {"morvexa", "-display", display.constData()}, true},
        {"wayland", display.constData(), {"morvexa"}, false},
        {"wayland;xcb", display.constData(), {"morvexa"}, true},
        {"offscreen", nullptr, {"morvexa"}, true},
        {"minimal:enable_fonts", nullptr, {"morvexa"}, true},
        {"xcb", nullptr, {"morvexa", "-platform", "offscreen"}, true},
    };
    for (const auto& c : cases) {
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv x11("DISPLAY", c.display);
        EXPECT_EQ(DisplayAvailable(c.arguments), c.available)
            << c.platform << " " << (c.display ? c.display : "(no DISPLAY)") << " "
            << c.arguments.join(' ').toStdString();
    }
}
