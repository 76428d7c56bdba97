// The main window's own events, its message procedure and map, the notification-area
// icon, and what the browser layer reports.
#include "core/Log.h"
#include "core/MemoLines.h"
#include "core/WindowMessageIds.h"
#include "platform/process/Launch.h"
#include "platform/process/Termination.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/QueuedMemo.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>

void TForm1::FormCreate() {
    owners_->SetUpNetworkGrid();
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
        owners_->StartSession();
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("FormShow - Error ") + e.message());
    }
}

void TForm1::Dispatch(plat::WindowMessageEvent& message) {
    owners_->Dispatch(message);
}

void TForm1::RestoreMainWindow() {
    show();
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

void TForm1::Button1Click() {
    owners_->OpenAddress(Edit1->text());
}

void TForm1::BtnRecv1Click() {
    owners_->RunReview();
}

// DevTools messages and step reports first, everything else through the message map.
void TForm1::WndProc(plat::WindowMessageEvent& message) {
    if (message.msg == WM_CLOSE) {
        close();
        return;
    }
    owners_->OnWindowMessage(message);
}

void TForm1::ConsoleLine(const QString& line) {
    // A binding's payload or a console message can be megabytes long.
    Memo1Lines->Append(MemoLine(line));
}

void TForm1::ConsoleLine(QStringView label, const QString& text) {
    Memo1Lines->Append(MemoLine({label, text}));
}

void TForm1::PageTextRead(const QString& text) {
    Memo2->setPlainText(text);
}

void TForm1::ConnectionLost() {
    Memo1Lines->Append(QStringLiteral("[CDP] disconnected"));
}

void TForm1::NavigationFailed(const QString& line) {
    // The bar's message is the newest log line; the failure stays beside it.
    if (!NavigationFailure) {
        NavigationFailure = new QLabel(StatusBar1);
        StatusBar1->addPermanentWidget(NavigationFailure);
    }
    NavigationFailure->setText(line);
}
