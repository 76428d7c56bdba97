#pragma once
// Files that pages, command texts and script steps name, kept inside their folders: the one
// guard every such name passes.
#include <QByteArray>
#include <QString>
#include <optional>

// The name as a path below its folder: "\" written as "/".
QString IncludeRelativeName(const QString& name);
// False for a name that could leave its folder: one holding ":", starting with "/", or with a
// ".." segment.
bool IncludeNameAllowed(const QString& relativeName);

// The path of the regular file that the name (with "\" read as "/") names inside the folder;
// nullopt when nothing or a folder is there. Throws plat::Exception "path not allowed: " + name
// for a name that could leave the folder (absolute, a ".." segment, ":", or a link that leads
// out of it), and plat::FileOpenError for anything that is not a regular file (a FIFO, a device).
std::optional<QString> FileInFolder(const QString& folder, const QString& name);
// The whole file that FileInFolder finds; throws as it does, and plat::FileOpenError when the
// file cannot be read.
std::optional<QByteArray> ReadFileInFolder(const QString& folder, const QString& name);
