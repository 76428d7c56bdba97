/*
 * Saves one chat reply as a new text file whose name carries the local time down to the
 * millisecond. The folder and the name are joined as they stand, so the folder must already end
 * with a separator.
 */
#include "core/ChatLogFile.h"

#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <QDateTime>
#include <QFile>

void SaveChatLogFile(const QString& folder, const QString& prefix, const QString& text) {
    const QString name =
        prefix + QLatin1Char('_') +
        plat::FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), QDateTime::currentDateTime()) +
        QStringLiteral(".txt");
    // The name passes through the system code page, like the folder path.
    const QString path = folder + plat::DecodeSystem(plat::EncodeSystem(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw plat::FileOpenError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    // The count written is compared with the encoded bytes, since their number can differ from the
    // text's length; a short write throws too.
    const QByteArray bytes = plat::EncodeSystem(text + QStringLiteral("\r\n"));
    if (file.write(bytes) != bytes.size())
        throw plat::Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}
