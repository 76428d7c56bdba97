// Window search, foreground and key input on a real X11 display, with this program's own windows.
#include "platform/desktop/Desktop.h"
#include "tests/support/QtApp.h"
#include "tests/support/core/BrowserFixture.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::BrowserFixture;
namespace desktop = plat::desktop;

namespace {

class KeyRecorder : public QWidget {
  public:
    QList<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

class DesktopWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::EnsureQtApplication();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run with QT_QPA_PLATFORM=xcb on an X11 display";
    }
    static bool findsWindow(desktop::WindowId expected) {
        return BrowserFixture::pumpUntil([&] { return desktop::FindProcessWindow(::getpid()) == expected; },
                                         5000);
    }
};

} // namespace

TEST_F(DesktopWindows, TheVisibleUnownedWindowOfTheProcessIsFound) {
    EXPECT_EQ(desktop::FindProcessWindow(::getpid()), 0u); // nothing shown yet

    QWidget main;
    main.resize(320, 200);
    main.show();
    const auto mainId = static_cast<desktop::WindowId>(main.winId());
    EXPECT_TRUE(findsWindow(mainId));
    EXPECT_TRUE(desktop::IsWindow(mainId));

    // A dialog is owned by the window it belongs to: with the main window hidden, nothing qualifies.
    QDialog dialog(&main);
    dialog.resize(100, 80);
    dialog.show();
    main.hide();
    EXPECT_TRUE(findsWindow(0));

    main.show();
    EXPECT_TRUE(findsWindow(mainId));
    EXPECT_FALSE(desktop::IsWindow(0));
    EXPECT_FALSE(desktop::IsWindow(0x1fffff7)); // an id that no client holds
}

TEST_F(DesktopWindows, TheKeyReachesTheWindowBroughtToTheFront) {
    QWidget other;
    other.resize(200, 200);
    other.show();
    KeyRecorder target;
    target.resize(320, 200);
    target.show();
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] {
        return target.windowHandle() && target.windowHandle()->isExposed() && other.windowHandle() &&
               other.windowHandle()->isExposed();
    }));
    // The other window has the focus first.
    ASSERT_TRUE(desktop::BringToFront(static_cast<desktop::WindowId>(other.winId())));
    ASSERT_TRUE(desktop::BringToFront(static_cast<desktop::WindowId>(target.winId())));
    EXPECT_EQ(desktop::SendKeyStroke(desktop::kKeyF12), 2);
    EXPECT_TRUE(BrowserFixture::pumpUntil([&] { return target.keys.contains(Qt::Key_F12); }, 5000));
}
