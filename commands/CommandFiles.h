#pragma once
// Files that command texts name, kept inside their folders.
#include <QByteArray>
#include <QString>
#include <optional>

// The whole file that the name (with "\" read as "/") names inside the folder; nullopt when
// nothing or a folder is there. Throws plat::Exception "path not allowed: " + name for a name
// that could leave the folder (absolute, a ".." segment, ":", or a link that leads out of it),
// and plat::FileOpenError for anything that is not a regular file (a FIFO, a device) or that
// cannot be read.
std::optional<QByteArray> ReadFileInFolder(const QString& folder, const QString& name);
