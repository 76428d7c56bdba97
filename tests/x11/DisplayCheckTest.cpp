// Whether Qt's platform plugin could start, judged before Qt starts, on the test's display.
#include "platform/desktop/DisplayCheck.h"

#include <QByteArray>
#include <gtest/gtest.h>

using plat::desktop::DisplayAvailable;
using plat::desktop::QtPlatformCandidates;

namespace {

// Sets (or, with null, removes) an environment variable while it lives.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        old_ = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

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
