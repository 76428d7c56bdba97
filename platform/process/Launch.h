#pragma once
// Starting other programs: never through a shell.
#include <QString>
#include <QStringList>

namespace plat {

// Opens a file or address with the desktop's opener (xdg-open), detached.
bool OpenWithDesktop(const QString& target, QString* error = nullptr);

// Starts the program with its arguments in the working folder, detached. The pid of
// the new process goes to pid when given.
bool StartDetached(const QString& program, const QStringList& args, const QString& workingDir,
                   qint64* pid = nullptr, QString* error = nullptr);

} // namespace plat
