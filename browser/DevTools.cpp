/*
 * Brings the launched browser's window to the front and sends it F12, logging how far it got.
 */
#include "browser/DevTools.h"

#include "browser/BrowserLaunch.h"
#include "platform/text/Exception.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"

plat::desktop::WindowId hChromeWnd = 0;

// Widening to 64 bits keeps a large process id positive.
plat::desktop::WindowId FindProcessMainWindow(quint32 pid) {
    return plat::desktop::FindProcessWindow(static_cast<qint64>(pid));
}

void TForm1::ShowDevTools() {
    try {
        WriteLog(QStringLiteral("ShowDevTools(F12)"));
        if (g_ChromePid == 0)
            return;
        // Looked up afresh at each call, so a window found earlier is not reused.
        hChromeWnd = FindProcessMainWindow(g_ChromePid);
        if (!plat::desktop::IsWindow(hChromeWnd))
            return; // headless, or the browser has ended
        if (!plat::desktop::IsWindow(hChromeWnd)) {
            WriteLog(QStringLiteral("ShowDevTools - hChromeWnd is invalid"));
            return;
        }
        // The key stroke names no window, so the browser has to be in front before it is sent.
        plat::desktop::BringToFront(hChromeWnd);
        const int sent = plat::desktop::SendKeyStroke(plat::desktop::kKeyF12);
        WriteLog(QStringLiteral("ShowDevTools - SendInput sent=") + QString::number(sent));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("ShowDevTools EX: ") + e.message());
    }
}
