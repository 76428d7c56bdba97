/*
 * Reads a file named by a command text after two checks: the name itself must be allowed, and the
 * resolved path must still lie in the folder.
 */
#include "commands/CommandFiles.h"

#include "bridge/IncludeScript.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"

#include <QFileInfo>

std::optional<QByteArray> ReadFileInFolder(const QString& folder, const QString& name) {
    const QString relative = IncludeRelativeName(name);
    if (!IncludeNameAllowed(relative))
        throw plat::Exception(QStringLiteral("path not allowed: ") + name);
    // The parts are joined as they are, so the folder must end with a separator.
    const QFileInfo file(folder + relative);
    if (!file.exists() || file.isDir())
        return std::nullopt;
    // The closing slash keeps a sibling such as "include2" from passing as "include". A folder
    // that cannot be resolved gives an empty path and so a lone "/", which would match every
    // absolute path; the size test below rejects it.
    const QString inside = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    if (inside.size() < 2 || !file.canonicalFilePath().startsWith(inside))
        throw plat::Exception(QStringLiteral("path not allowed: ") + name);
    QString error;
    auto bytes = plat::ReadRegularFileBytes(file.filePath(), &error);
    if (!bytes)
        throw plat::FileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, error));
    return bytes;
}
