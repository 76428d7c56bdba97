/*
 * Starts the browser as a child process, waits for the DevTools address on its error stream, and
 * gives the process up again. LaunchChrome fills the process pointer and the cached id together,
 * and Forget clears both. HandOver moves the process into a ClosingBrowser, which
 * EndBrowserProcess ends on the spot. ShowDevTools works from the id alone.
 */
#include "browser/BrowserProcess.h"

#include "browser/BrowserLaunch.h"
#include "browser/DevTools.h"
#include "core/Log.h"
#include "platform/process/Termination.h"
#include "platform/text/Exception.h"

plat::desktop::WindowId FindProcessMainWindow(quint32 pid) {
    return plat::desktop::FindProcessWindow(static_cast<qint64>(pid));
}

bool BrowserProcess::LaunchChrome(QString* error) {
    if (!::LaunchChrome(FChromeExe, FProfileDir, FCdpPort, FShowBrowserWindow, &FChromeProcess, error))
        return false;
    ChromePid = quint32(FChromeProcess->pid());
    return true;
}

QString BrowserProcess::WaitForAnnouncedUrl(int ms) {
    QByteArray line;
    if (!FChromeProcess)
        return {};
    // A termination request ends the wait at once.
    plat::ChildProcess* const process = FChromeProcess.get();
    // The watch holds a raw pointer, so FChromeProcess must stay in place until this method
    // returns.
    const plat::TerminationWatch watch([process] { process->EndErrorLineWaits(); });
    if (!process->WaitForErrorLine("DevTools listening on ", ms, &line))
        return {};
    return AnnouncedDevToolsUrl(line);
}

QString BrowserProcess::EndedReason(int ms) {
    if (!FChromeProcess || !FChromeProcess->WaitForExit(ms))
        return {};
    // The last error line "no display\n" gives "it ended: no display"; a blank one gives just "it
    // ended".
    const QString last = QString::fromLocal8Bit(FChromeProcess->LastErrorLine()).trimmed();
    return last.isEmpty() ? QStringLiteral("it ended") : QStringLiteral("it ended: ") + last;
}

void BrowserProcess::Forget() {
    FChromeProcess.reset();
    ChromePid = 0;
}

ClosingBrowser BrowserProcess::HandOver() {
    ClosingBrowser closing(std::move(FChromeProcess));
    // The move has already emptied the pointer, so this ends nothing and only sets the id back to
    // 0.
    Forget();
    return closing;
}

void BrowserProcess::EndBrowserProcess() {
    HandOver().End();
}

void BrowserProcess::ShowDevTools() {
    try {
        WriteLog(QStringLiteral("ShowDevTools(F12)"));
        if (ChromePid == 0)
            return;
        hChromeWnd = FindProcessMainWindow(ChromePid);
        if (!plat::desktop::IsWindow(hChromeWnd))
            return; // headless, or the browser has ended
        if (!plat::desktop::IsWindow(hChromeWnd)) {
            WriteLog(QStringLiteral("ShowDevTools - hChromeWnd is invalid"));
            return;
        }
        // SendKeyStroke names no window, so the browser's window has to be in front before the key
        // goes out.
        plat::desktop::BringToFront(hChromeWnd);
        const int sent = plat::desktop::SendKeyStroke(plat::desktop::kKeyF12);
        WriteLog(QStringLiteral("ShowDevTools - SendInput sent=") + QString::number(sent));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("ShowDevTools EX: ") + e.message());
    }
}
