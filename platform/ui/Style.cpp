/*
 * Maps a style name to a resource file and replaces the application's whole style sheet with its
 * text; if the file does not open, the current sheet stays.
 */
#include "platform/ui/Style.h"

#include "platform/ui/MessageDialog.h"

#include <QApplication>
#include <QFile>

namespace plat {

bool TrySetStyle(const QString& name, bool showError) {
    QString file_name = name.toLower();
    file_name.remove(QLatin1Char(' '));
    QFile file(QStringLiteral(":/resources/%1.qss").arg(file_name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (showError)
            ShowExceptionMessage(QStringLiteral("Style '%1' not found").arg(name));
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace plat
