// Closing the main window: every step runs in order, and the program always ends.
#include "core/Log.h"
#include "platform/text/Exception.h"
#include "shell/MainWindow.h"

#include <QApplication>

void TForm1::DisplayLost(const QString& why) {
    const QString line = QStringLiteral("The display connection is lost (") + why +
                         QStringLiteral("); closing the browser and ending");
    WriteLog(line);
    WriteStandardError(line);
    try {
        // Nothing can be painted or waited for on a lost display: the captures still due are
        // dropped and the browser is ended at once.
        owners_->CloseBrowser(ProgramOwners::PendingCaptures::Drop).End();
        closingBrowser_.End();
    } catch (...) {
    }
    CloseLogStream();
}

void TForm1::FormClose() {
    // The tokens, the position and the settings object. A settings file that cannot be
    // written is logged; the browser, the reader and the log are still closed below.
    try {
        owners_->ReleaseTokens();
        saveWindowPosition();
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("FormClose - Error ") + e.message());
    } catch (...) {
        WriteLog(QStringLiteral("FormClose - Error unknown"));
    }
    FIni.reset();

    // The browser closes while the rest of the program's end runs; whoever holds it ends it
    // last and closes the log after that.
    closingBrowser_ = owners_->CloseBrowser();
    IdHTTPServer1.active = false;
    try {
        if (FTrayIcon)
            FTrayIcon->setVisible(false);
    } catch (...) {
    }
    QCoreApplication::quit();
}

void TForm1::saveWindowPosition() {
    if (!FIni)
        return;
    const QRect g = geometry();
    const QPoint p = pos();
    FIni->WriteString(QStringLiteral("Position"), QStringLiteral("Top"), QString::number(p.y()));
    FIni->WriteString(QStringLiteral("Position"), QStringLiteral("Left"), QString::number(p.x()));
    FIni->WriteString(QStringLiteral("Position"), QStringLiteral("Width"), QString::number(g.width()));
    FIni->WriteString(QStringLiteral("Position"), QStringLiteral("Height"), QString::number(g.height()));
}
