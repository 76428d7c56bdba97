/*
 * Resolves a name given by a page, command or script to a file below a folder, and reads it. The
 * name is checked twice: first as text, by IncludeNameAllowed, then as the real path on disk,
 * which catches links. A missing file gives nullopt so that callers can try another folder, while
 * a refused or unreadable one throws.
 */
#include "core/FolderFiles.h"

#include "platform/files/Files.h"
#include "platform/text/Exception.h"

#include <QFileInfo>
#include <QStringList>

namespace {

[[noreturn]] void Unreadable(const QString& name, const QString& reason) {
    throw plat::FileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, reason));
}

} // namespace

QString IncludeRelativeName(const QString& name) {
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return relative;
}

bool IncludeNameAllowed(const QString& relativeName) {
    if (relativeName.contains(QLatin1Char(':')) || relativeName.startsWith(QLatin1Char('/')))
        return false;
    // Whole segments are compared: "a/../b" is refused, but "a..b/c" passes. This relies on "\"
    // having been turned into "/" before.
    const QStringList segments = relativeName.split(QLatin1Char('/'));
    return !segments.contains(QStringLiteral(".."));
}

std::optional<QString> FileInFolder(const QString& folder, const QString& name) {
    const QString relative = IncludeRelativeName(name);
    if (!IncludeNameAllowed(relative))
        throw plat::Exception(QStringLiteral("path not allowed: ") + name);
    // The folder must end with a separator. An empty name then means the folder itself and gives
    // nullopt.
    const QFileInfo file(folder + relative);
    // This must come before the link check: a missing file has an empty canonical path and would
    // be reported as not allowed.
    if (!file.exists() || file.isDir())
        return std::nullopt;
    // The closing "/" keeps a sibling out: "/data/inc/" is no prefix of "/data/include/x". A
    // folder that does not exist leaves just "/", which every absolute path starts with, hence the
    // size test below.
    const QString inside = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    if (inside.size() < 2 || !file.canonicalFilePath().startsWith(inside))
        throw plat::Exception(QStringLiteral("path not allowed: ") + name);
    if (!file.isFile())
        Unreadable(name, QStringLiteral("not a regular file"));
    return file.filePath();
}

std::optional<QByteArray> ReadFileInFolder(const QString& folder, const QString& name) {
    const auto path = FileInFolder(folder, name);
    if (!path)
        return std::nullopt;
    QString error;
    auto bytes = plat::ReadRegularFileBytes(*path, &error);
    if (!bytes)
        Unreadable(name, error);
    return bytes;
}
