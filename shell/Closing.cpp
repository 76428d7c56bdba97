// Closing the main window: every step runs in order, and the program always ends.
#include "core/Log.h"
#include "platform/text/Exception.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"

#include <QApplication>

void TForm1::DisplayLost(const QString& why) {
    const QString line = QStringLiteral("The display connection is lost (") + why +
                         QStringLiteral("); closing the browser and ending");
    WriteLog(line);
    WriteStandardError(line);
    try {
        browserSession.SendBrowserClose();
        cdp.StopReaderThread();
        cdp.CloseDevToolsSocket();
        browser.EndBrowserProcess();
    } catch (...) {
    }
    CloseLogStream();
}

void TForm1::FormClose() {
    // The tokens, the position and the settings object. A settings file that cannot be
    // written is logged; the browser, the reader and the log are still closed below.
    try {
        tokens.FTokens.reset();
        SaveWindowPosition(this);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("FormClose - Error ") + e.message());
    } catch (...) {
        WriteLog(QStringLiteral("FormClose - Error unknown"));
    }
    FIni.reset();

    // Captures asked for before the close (a signal's close too) are written first.
    try {
        browserSession.WaitForCaptures(QStringLiteral("FormClose"));
    } catch (...) {
    }
    try {
        browserSession.SendBrowserClose();
    } catch (...) {
    }
    IdHTTPServer1.active = false;
    try {
        if (FTrayIcon)
            FTrayIcon->setVisible(false);
    } catch (...) {
    }
    try {
        cdp.StopReaderThread();
        cdp.CloseDevToolsSocket();
    } catch (...) {
    }
    // The browser ends with the program: it was asked to close, and is ended when it
    // does not do so by itself.
    try {
        browser.EndBrowserProcess();
    } catch (...) {
    }
    CloseLogStream();
    QCoreApplication::quit();
}
