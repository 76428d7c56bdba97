// Log, token and helper methods of the main window.
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "shell/Globals.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/TextFiles.h"
#include "shell/Tokens.h"

#include <QDateTime>
#include <QFile>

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

QString TForm1::SetToken(const QString& name, const QString& value) {
    try {
        if (FTokens)
            StoreToken(*FTokens, name, value);
    } catch (...) {
    }
    return {};
}

QString TForm1::GetToken(const QString& name) {
    try {
        return FTokens ? TokenValue(*FTokens, name) : QString();
    } catch (...) {
        return {};
    }
}

void TForm1::PageProducer1HTMLTag(const QString& tagName, QString& replaceText) {
    if (FTokens && FindTokenLine(*FTokens, tagName) >= 0)
        replaceText = TokenValue(*FTokens, tagName);
}

QString TForm1::ExpandTokens(const QString& text) {
    return ExpandTags(text,
                      [this](const QString& name) {
                          QString replacement;
                          PageProducer1HTMLTag(name, replacement);
                          return replacement;
                      }) +
           QStringLiteral("\r\n");
}

QString TForm1::ReadTextFile(const QString& path) {
    return ::ReadTextFile(path);
}

QString TForm1::GetDelimitedField(const QString& text, const QString& delimiter, int n) {
    return ::GetDelimitedField(text, delimiter, n);
}
