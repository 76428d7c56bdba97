// The developer tools of a real browser with a window on the X11 display.
#include "browser/BrowserLaunch.h"
#include "browser/DevTools.h"
#include "platform/json/Json.h"
#include "shell/ProgramOwners.h"
#include "tests/support/HttpRequest.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/OwnersProbe.h"

#include <QWindow>
#include <gtest/gtest.h>

using testsupport::BrowserFixture;

namespace {

// True when the browser lists a developer-tools target.
bool DevToolsListed(quint16 port) {
    const auto response =
        plat::http::Get(testsupport::RequestFor(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)));
    if (!response.ok() || response.status != 200)
        return false;
    const auto list = plat::json::ParseUtf8(response.body);
    if (!list || !list->isArray())
        return false;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const plat::json::Value* url = list->at(i).find(u"url");
        if (url && url->text().startsWith(QLatin1String("devtools://")))
            return true;
    }
    return false;
}

} // namespace

TEST(ShowDevTools, F12OpensTheDeveloperToolsOfAVisibleBrowser) {
    BrowserFixture f("ShowBrowserWindow=1\r\n");
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    ASSERT_NE(OwnersProbe::browser(*f.owners).ChromePid, 0u);
    // The window is mapped a moment after the session is up.
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] { return FindProcessMainWindow(OwnersProbe::browser(*f.owners).ChromePid) != 0; }, 30000));
    EXPECT_FALSE(DevToolsListed(f.port));

    // The program's own window has the keyboard focus, as when a page asks for the tools.
    f.window->mainWindow->show();
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return f.window->mainWindow->windowHandle()->isExposed(); }));
    ASSERT_TRUE(
        plat::desktop::BringToFront(static_cast<plat::desktop::WindowId>(f.window->mainWindow->winId())));
    BrowserFixture::pumpUntil([&] { return f.window->mainWindow->isActiveWindow(); }, 3000);

    OwnersProbe::browser(*f.owners).ShowDevTools();
    EXPECT_NE(OwnersProbe::browser(*f.owners).hChromeWnd, 0u);
    EXPECT_TRUE(f.logText().contains("ShowDevTools - SendInput sent=2")) << f.logText().toStdString();
    EXPECT_FALSE(f.logText().contains("ShowDevTools EX"));
    EXPECT_TRUE(BrowserFixture::pumpUntil([&] { return DevToolsListed(f.port); }, 30000))
        << f.logText().toStdString();
}

TEST(ShowDevTools, AHeadlessBrowserGetsNoKey) {
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    OwnersProbe::browser(*f.owners).hChromeWnd = 0;
    OwnersProbe::browser(*f.owners).ShowDevTools();
    EXPECT_EQ(OwnersProbe::browser(*f.owners).hChromeWnd, 0u);
    EXPECT_EQ(f.logText().count("ShowDevTools"), 1) << f.logText().toStdString();
}
