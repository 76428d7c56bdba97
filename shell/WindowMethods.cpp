// Log and helper methods of the main window.
#include "core/Globals.h"
#include "core/Log.h"
#include "core/TextFiles.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "shell/MainWindow.h"

#include <QDateTime>
#include <QFile>

// Forwards the form's methods to the free functions of the core; the leading :: picks the global
// function where the names are equal, since without it the method would call itself without end.
void TForm1::FormLog(const QString& text) {
    WriteLog(text);
}

void TForm1::WriteLogLine(const QString& text) {
    WriteLog(text);
}

void TForm1::SaveChatGPTLog(const QString& prefix, const QString& text) {
    const QString name =
        prefix + QLatin1Char('_') +
        plat::FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), QDateTime::currentDateTime()) +
        QStringLiteral(".txt");
    // The name passes through the system code page, like the folder path.
    const QString path = g_ChatLogDir + plat::DecodeSystem(plat::EncodeSystem(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw plat::FileOpenError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = plat::EncodeSystem(text + QStringLiteral("\r\n"));
    if (file.write(bytes) != bytes.size())
        throw plat::Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

QString TForm1::ReadTextFile(const QString& path) {
    return ::ReadTextFile(path);
}

QString TForm1::GetDelimitedField(const QString& text, const QString& delimiter, int n) {
    return ::GetDelimitedField(text, delimiter, n);
}
