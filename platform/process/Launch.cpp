/*
 * Starts programs that outlive this one through QProcess's detached mode; opening a file or
 * address is the same start with xdg-open as the program and the target as its single argument.
 */
#include "platform/process/Launch.h"

#include <QProcess>
#include <QStandardPaths>

namespace plat {

bool StartDetached(const QString& program, const QStringList& args, const QString& workingDir, qint64* pid,
                   QString* error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    // The new process reads end of file at once instead of sharing our standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!process.startDetached(&started)) {
        if (error)
            *error = process.errorString();
        return false;
    }
    if (pid)
        *pid = started;
    return true;
}

bool OpenWithDesktop(const QString& target, QString* error) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (error)
            *error = QStringLiteral("xdg-open not found");
        return false;
    }
    return StartDetached(opener, {target}, QString(), nullptr, error);
}

} // namespace plat
