// The main window's own events, its message map and the notification-area icon.
#include "browser/NetworkGrid.h"
#include "browser/Session.h"
#include "platform/process/Launch.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/WindowMessageIds.h"

#include <QApplication>
#include <QLineEdit>

void TForm1::FormCreate() {
    SetupNetworkGrid(this);
    ResetNetworkGrid(this);
    EditHost->setText(FMailHost);
    bool ok = false;
    const int port = FMailPort.trimmed().toInt(&ok);
    EditPort->setText(QString::number(ok ? port : 995));
    EditUser->setText(FMailUser);
    EditPass->setText(FMailPass);
    // The POP3 client is set up and never connected.
    IdPOP31.ioHandler = QStringLiteral("IdSSLIOHandlerSocketOpenSSL1");
    IdPOP31.useImplicitTls();
    IdPOP31.readTimeout = 15000;
    IdPOP31.connectTimeout = 15000;
    FormLog(QStringLiteral("起動完了"));
}

void TForm1::FormShow() {
    try {
        if (FCdpReady)
            return;
        if (!InitCDPOnce(this))
            WriteLog(QStringLiteral("CDP初期化に失敗しました。ログを確認してください。"));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("FormShow - Error ") + e.message());
    }
}

void TForm1::Dispatch(plat::WindowMessageEvent& message) {
    switch (message.msg) {
    case WM_APP_INITCDP:
        InitCDPOnce(this);
        break;
    case WM_APP_ADVANCE:
        Advance();
        break;
    default:
        break;
    }
}

void TForm1::RestoreMainWindow() {
    show();
    // Clears the minimized bit and keeps the others, so a window that was maximized before comes
    // back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TForm1::TrayIconDblClick() {
    RestoreMainWindow();
}

void TForm1::TrayShowClick() {
    RestoreMainWindow();
}

void TForm1::TrayExitClick() {
    if (FTrayIcon)
        FTrayIcon->setVisible(false);
    close();
}

void TForm1::BtnRecv2Click() {
    const QString target = plat::TrimControl(Edit1->text());
    if (target.isEmpty())
        return;
    plat::OpenWithDesktop(target);
}
