// The dormant mail status line: monitoring never starts, the line says so.
#include "platform/text/Text.h"
#include "shell/MainWindow.h"

#include <QDateTime>
#include <QLabel>

namespace {
const QString kMailLastResult = QStringLiteral("未実行");

QString formatRun(const QDateTime& t) {
    return t.isValid() ? plat::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn"), t) : QStringLiteral("-");
}
} // namespace

void TForm1::UpdateMailMonitorStatus() {
    QString line = QStringLiteral("状態: ");
    line += FMailMonitoring ? QStringLiteral("監視中") : QStringLiteral("停止中");
    line += QStringLiteral("   間隔: ") + QStringLiteral("3分固定");
    line += QStringLiteral("   最終結果: ") + kMailLastResult;
    line += QStringLiteral("   最終実行: ") + formatRun(FMailLastRun);
    line +=
        QStringLiteral("   次回実行: ") + (FMailMonitoring ? formatRun(FMailNextRun) : QStringLiteral("-"));
    Label1->setText(line);
}

void TForm1::Timer2Timer() {
    Timer2->setEnabled(false);
    FMailLastRun = QDateTime::currentDateTime();
    if (FMailMonitoring) {
        FMailNextRun = FMailLastRun.addSecs(180);
        Timer2->setEnabled(true);
    } else {
        FMailNextRun = QDateTime();
    }
    UpdateMailMonitorStatus();
}
