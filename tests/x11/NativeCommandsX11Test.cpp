// Native commands on a real X11 display: synthesised keys reach a headful browser, the main
// window comes to the front, and other programs read the clipboard the program holds.
#include "browser/BrowserLaunch.h"
#include "browser/DevTools.h"
#include "commands/NativeCommandInterpreter.h"
#include "core/TokenList.h"
#include "platform/json/Json.h"
#include "platform/ui/QueuedMemo.h"
#include "shell/MainWindow.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/InputRecorderPage.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/FormFixture.h"
#include "tests/support/core/OwnersProbe.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

// Last: its macros clash with the test framework's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using testsupport::BrowserFixture;
namespace desktop = plat::desktop;

namespace {

// An interpreter on the real desktop, its log kept for the test.
struct DesktopCommands {
    explicit DesktopCommands(QWidget* mainWindow) {
        NativeCommandOwners owners;
        owners.memo = &memoLines;
        owners.tokens = &tokens;
        owners.desktop = &real;
        owners.mainWindow = mainWindow;
        owners.writeLogLine = [this](const QString& line) { log << line; };
        interpreter = std::make_unique<NativeCommandInterpreter>(owners);
    }
    std::optional<QString> run(const QString& text) { return interpreter->ExecuteNative(text); }

    QPlainTextEdit memo;
    plat::QueuedMemo memoLines{&memo};
    TokenList tokens;
    QStringList log;
    desktop::Desktop real;
    std::unique_ptr<NativeCommandInterpreter> interpreter;
};

// The window that has the X input focus, and whether the window is the topmost child of the root.
struct XState {
    Window focus = None;
    bool topmost = false;
};

XState XStateOf(Window window) {
    XState state;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return state;
    int revert = 0;
    XGetInputFocus(d, &state.focus, &revert);
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        // Children come bottom first: the last mapped one is on top.
        for (unsigned i = count; i-- > 0;) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable) {
                state.topmost = children[i] == window;
                break;
            }
        }
        XFree(children);
    }
    XCloseDisplay(d);
    return state;
}

bool NumLockLocked() {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XkbStateRec state{};
    XkbGetState(d, XkbUseCoreKbd, &state);
    const bool locked = (state.locked_mods & XkbKeysymToModifiers(d, XK_Num_Lock)) != 0;
    XCloseDisplay(d);
    return locked;
}

bool Mapped(Window window) {
    Display* d = XOpenDisplay(nullptr);
    XWindowAttributes attributes{};
    const bool mapped =
        d && XGetWindowAttributes(d, window, &attributes) && attributes.map_state != IsUnmapped;
    if (d)
        XCloseDisplay(d);
    return mapped;
}

} // namespace

TEST(NativeCommandsX11, ShiftUKeypadDecimalAndBackspaceReachTheFocusedFieldOfTheBrowser) {
    testsupport::FakeHttpServer server;
    server.SetReply("/input.html", testsupport::HtmlPage(kInputRecorderPage));
    BrowserFixture f("ShowBrowserWindow=1\r\n");
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    ASSERT_TRUE(f.navigate(server.Url("/input.html"))) << f.logText().toStdString();
    desktop::WindowId browser = 0;
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] { return (browser = FindProcessMainWindow(OwnersProbe::browser(*f.owners).ChromePid)) != 0; },
        30000));
    ASSERT_TRUE(desktop::BringToFront(browser));
    f.eval("document.getElementById('field').focus(); true");
    // With no window manager to activate it, the browser takes itself for active once the user
    // clicks into its page, as into the field here.
    ASSERT_EQ(QProcess::execute(
                  "xdotool", {"mousemove", "--window", QString::number(browser), "100", "150", "click", "1"}),
              0);
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return f.eval("document.hasFocus()") == "true"; }, 10000));
    ASSERT_EQ(f.eval("document.activeElement.id"), "field");
    f.eval("window.__events = []; true");

    DesktopCommands commands(f.window->mainWindow);
    const auto fieldIs = [&](const char* text) {
        return BrowserFixture::pumpUntil([&] { return f.eval("window.__field()") == text; }, 10000);
    };
    EXPECT_EQ(commands.run("execScript009=1"), std::nullopt);
    EXPECT_TRUE(fieldIs("U")) << f.eval("window.__field()").toStdString();
    EXPECT_EQ(commands.run("execScript011=1"), std::nullopt);
    EXPECT_TRUE(fieldIs("U.")) << f.eval("window.__field()").toStdString();
    EXPECT_EQ(commands.run("execScript012=1"), std::nullopt);
    EXPECT_TRUE(fieldIs("U")) << f.eval("window.__field()").toStdString();

    // Real key events, as typed: Shift held around U, the keypad's own decimal key, Backspace.
    const QString keys = f.eval("JSON.stringify(window.__events.filter(e => e.type == 'keydown').map(e => "
                                "[e.isTrusted, e.key, e.code, e.keyCode, e.shift]))");
    EXPECT_EQ(keys, R"([[true,"Shift","ShiftLeft",16,true],[true,"U","KeyU",85,true],)"
                    R"([true,".","NumpadDecimal",110,false],[true,"Backspace","Backspace",8,false]])");
    EXPECT_EQ(commands.log.filter("Error").size(), 0) << commands.log.join('\n').toStdString();
    EXPECT_FALSE(NumLockLocked()); // the decimal key's Num Lock is let go again
}

TEST(NativeCommandsX11, TheMainWindowComesToTheFrontButAHiddenOneStaysHidden) {
    testsupport::FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build();
    form->show();
    QWidget other;
    other.resize(300, 200);
    other.show();
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] {
        return form->windowHandle()->isExposed() && other.windowHandle() && other.windowHandle()->isExposed();
    }));
    const auto main = static_cast<Window>(form->winId());
    ASSERT_TRUE(desktop::BringToFront(static_cast<desktop::WindowId>(other.winId())));
    ASSERT_FALSE(XStateOf(main).topmost);

    DesktopCommands commands(form);
    EXPECT_EQ(commands.run("execScript010=1"), std::nullopt);
    const XState state = XStateOf(main);
    EXPECT_EQ(state.focus, main);
    EXPECT_TRUE(state.topmost);
    EXPECT_TRUE(BrowserFixture::pumpUntil([&] { return form->isActiveWindow(); }, 5000));

    form->hide();
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return !Mapped(main); }, 5000));
    EXPECT_EQ(commands.run("execScript010=1"), std::nullopt);
    BrowserFixture::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(Mapped(main));
    EXPECT_FALSE(form->isVisible());
}

TEST(NativeCommandsX11, AnotherProgramReadsTheClipboardWhileTheProgramRuns) {
    testsupport::EnsureQtApplication();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    DesktopCommands commands(nullptr);
    ASSERT_EQ(commands.run("Clipboard1SetText=日本語のテキスト[br]second line"), std::nullopt);

    // The program must answer the reader's request, so its events run while the reader waits.
    QProcess reader;
    reader.start("xclip", {"-o", "-selection", "clipboard", "-target", "UTF8_STRING"});
    ASSERT_TRUE(reader.waitForStarted(5000)) << "xclip is missing (tools/install-deps)";
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return reader.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()), "日本語のテキスト\r\nsecond line");
}
