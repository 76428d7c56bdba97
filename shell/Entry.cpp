#include "shell/Entry.h"

#include "browser/ClosingBrowser.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "core/ProgramFolders.h"
#include "filings/ReportWindow.h"
#include "platform/desktop/DisplayCheck.h"
#include "platform/files/Files.h"
#include "platform/ini/ProfileFile.h"
#include "platform/process/FreedMemory.h"
#include "platform/process/SingleInstance.h"
#include "platform/process/Termination.h"
#include "platform/text/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayLoss.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/QtTranslation.h"
#include "platform/ui/Style.h"
#include "platform/ui/TrayIcon.h"
#include "shell/MainWindow.h"

#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <memory>

namespace {

// The standard dialogs (files, Yes/No) speak the program's language; without the catalogue they
// stay in English, and standard error says why.
std::unique_ptr<QTranslator> installQtJapanese() {
    std::unique_ptr<QTranslator> japanese = plat::InstallQtTranslation(QStringLiteral("ja"));
    if (!japanese)
        WriteStandardError(QStringLiteral("Qt's Japanese translations (qtbase_ja.qm) are not in \"%1\": the "
                                          "standard dialogs stay in English")
                               .arg(plat::QtTranslationsFolder()));
    return japanese;
}

const QString kNoDisplay =
    QStringLiteral("no display: set DISPLAY, or run under xvfb-run, or QT_QPA_PLATFORM=offscreen");

QIcon makeApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(QColor(0x5a, 0x64, 0x70));
        QPainter p(&pm);
        p.setPen(QColor(0xf0, 0xf2, 0xf4));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(size * 3 / 4);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("M"));
        icon.addPixmap(pm);
    }
    return icon;
}

// Runs without a person (tests, unattended starts) answer every message box on the
// standard error stream instead of waiting for a click. A Yes/No question is answered Yes:
// the only one asks to run the review, which the script that started the run asked for.
void answerDialogsWhenUnattended() {
    if (qEnvironmentVariableIsEmpty("MORVEXA_UNATTENDED"))
        return;
    plat::SetDialogAnswerer([](const QString& caption, const QString& text, plat::DialogButtons buttons) {
        const bool yes = buttons == plat::DialogButtons::YesNo;
        std::fprintf(stderr, "dialog: %s: %s%s\n", caption.toUtf8().constData(), text.toUtf8().constData(),
                     yes ? " -> Yes" : "");
        return yes ? plat::DialogResult::Yes : plat::DialogResult::Ok;
    });
}

// Closed standard streams are reopened on /dev/null, so no file the program opens later
// takes their place.
void reopenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0)
            ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

// SIGTERM, SIGINT and SIGHUP close the main window as its close command does, once the
// message loop runs (a signal caught since the entry's start too).
void closeOnTerminationSignal(TForm1* main) {
    plat::OnTerminationSignal([main] {
        WriteLog(QStringLiteral("A termination signal arrived; closing"));
        main->close();
    });
}

// The command line as Qt reads it, before Qt is there.
QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// A start that cannot go on says why on standard error and in the day's log, which the
// window's construction would have opened.
void startRefused(const QString& line) {
    WriteStandardError(line);
    const ProgramFolders folders = ProgramFoldersOf(plat::ProgramFolder());
    plat::CreateDir(folders.log);
    g_SaveLog = 1;
    OpenLogStream(DayLogPath(folders));
    WriteLog(line);
    CloseLogStream();
}

} // namespace

QString InstanceNameFromPath(const QString& programPath) {
    QString name = programPath.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    return name.toLower();
}

bool AcquireInstanceMutex(plat::SingleInstanceLock& lock) {
    return lock.TryAcquire(InstanceNameFromPath(plat::ProgramFilePath()));
}

void ReleaseInstanceMutex(plat::SingleInstanceLock& lock) {
    lock.Release();
}

bool MustShowAtStart(bool startHidden, const plat::TrayIcon* icon) {
    if (!startHidden)
        return true;
    // Without an icon nothing could ever show the window.
    if (!plat::TrayIcon::Available() || !icon || !icon->visible()) {
        WriteLog(QStringLiteral("StartHidden - no notification-area icon, showing the window"));
        return true;
    }
    return false;
}

namespace {

// The application's names, icon and style; it ends by the window's close, not by its last window's.
void setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Morvexa"));
    QApplication::setApplicationDisplayName(QStringLiteral("Morvexa"));
    QApplication::setWindowIcon(makeApplicationIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    plat::TrySetStyle(QStringLiteral("Windows10 SlateGray"), true);
}

} // namespace

int ProgramEntry(int argc, char** argv) {
    reopenClosedStandardStreams();
    // SIGTERM, SIGINT and SIGHUP are caught before anything can wait (the database's connect,
    // the display's): a signal during the start ends it in order, once the message loop runs.
    plat::InstallTerminationSignals();
    // Without a display the platform layer would abort the process; this says why instead.
    plat::desktop::DisplayProbe display(argumentsOf(argc, argv));
    if (!display.available()) {
        startRefused(kNoDisplay);
        return 1;
    }
    int exitStatus = 0;
    plat::SingleInstanceLock instanceLock;
    if (!AcquireInstanceMutex(instanceLock)) {
        WriteStandardError(
            QStringLiteral("another instance of this program is already running; this start ends"));
        return 0;
    }
    // The browser as the window's close leaves it, asked to close: the report window, the main
    // window with its owners and the application are freed while it closes, and it is waited
    // for last; the log stays open for its end.
    ClosingBrowser closingBrowser;
    {
        plat::Application app(argc, argv);
        display.Close();
        const std::unique_ptr<QTranslator> qtJapanese = installQtJapanese();
        answerDialogsWhenUnattended();
        std::unique_ptr<TForm1> form;
        std::unique_ptr<TChatGPT> report;
        try {
            const plat::MemIniFile startIni(plat::ProgramFolder() + QStringLiteral("config.ini"));
            const bool startHidden =
                startIni.ReadBool(QStringLiteral("Mail"), QStringLiteral("StartHidden"), false);
            setUpApplication();

            form = std::make_unique<TForm1>(closingBrowser);
            TForm1* main = form.get();
            closeOnTerminationSignal(main);
            try {
                form->FormCreate();
            } catch (const plat::Exception& e) {
                plat::ShowExceptionMessage(e.message());
            }
            report = form->BuildReportWindow();

            // A lost display ends the process from inside the display layer (exit status 1):
            // what must not outlive it is closed first.
            plat::OnDisplayLost([main](const QString& why) { main->DisplayLost(why); });

            // A start that a signal ends shows nothing and starts no browser.
            if (!plat::TerminationRequested() && MustShowAtStart(startHidden, main->TrayIcon()))
                QTimer::singleShot(0, main, [main] { main->show(); });
            app.exec();
        } catch (const plat::Exception& e) {
            plat::ShowExceptionMessage(e.message());
        } catch (...) {
            plat::ShowExceptionMessage(QString());
        }
        if (form) {
            form->SetReportWindow(nullptr);
            // A run with Quit 1 that failed ends with status 1, for whoever started it.
            if (form->RunFailed())
                exitStatus = 1;
        }
        report.reset();
        form.reset();
    }
    // The memory freed with the windows goes back to the system while the browser closes, so
    // the process's own end, after the browser's, has that much less to release.
    if (closingBrowser.Holds())
        plat::ReleaseFreedMemory();
    closingBrowser.End();
    CloseLogStream();
    ReleaseInstanceMutex(instanceLock);
    return exitStatus;
}
