#pragma once
// Files that command texts name, kept inside their folders.
#include <QByteArray>
#include <QString>
#include <optional>

// The path of the regular file that the name (with "\" read as "/") names inside the folder;
// nullopt when nothing or a folder is there. Throws plat::Exception "path not allowed: " + name
// for a name that could leave the folder (absolute, a ".." segment, ":", or a link that leads
// out of it), and plat::FileOpenError for anything that is not a regular file (a FIFO, a device).
std::optional<QString> FileInFolder(const QString& folder, const QString& name);
// The whole file that FileInFolder finds; throws as it does, and plat::FileOpenError when the
// file cannot be read.
std::optional<QByteArray> ReadFileInFolder(const QString& folder, const QString& name);
