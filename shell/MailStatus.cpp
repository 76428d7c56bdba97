// The dormant mail status line: monitoring never starts, the line says so.
#include "platform/text/Text.h"
#include "shell/MainWindow.h"

#include <QDateTime>
#include <QLabel>

namespace {
bool g_MailMonitoring = false;
const QString g_MailLastResult = QStringLiteral("未実行");
QDateTime g_MailLastRun;
QDateTime g_MailNextRun;

QString formatRun(const QDateTime& t) {
    // A time never set is an invalid QDateTime and shows as "-".
    return t.isValid() ? plat::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn"), t) : QStringLiteral("-");
}
} // namespace

void TForm1::UpdateMailMonitorStatus() {
    QString line = QStringLiteral("状態: ");
    line += g_MailMonitoring ? QStringLiteral("監視中") : QStringLiteral("停止中");
    line += QStringLiteral("   間隔: ") + QStringLiteral("3分固定");
    line += QStringLiteral("   最終結果: ") + g_MailLastResult;
    line += QStringLiteral("   最終実行: ") + formatRun(g_MailLastRun);
    line +=
        QStringLiteral("   次回実行: ") + (g_MailMonitoring ? formatRun(g_MailNextRun) : QStringLiteral("-"));
    Label1->setText(line);
}

void TForm1::Timer2Timer() {
    Timer2->setEnabled(false);
    g_MailLastRun = QDateTime::currentDateTime();
    if (g_MailMonitoring) {
        g_MailNextRun = g_MailLastRun.addSecs(180);
        Timer2->setEnabled(true);
    } else {
        g_MailNextRun = QDateTime();
    }
    UpdateMailMonitorStatus();
}
