#pragma once
// The child processes of this process that are not yet reaped, zombies included.
#include <QDir>
#include <QFile>
#include <QStringList>

namespace testsupport {

inline QStringList UnreapedChildren() {
    QStringList children;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file("/proc/self/task/" + task + "/children");
        if (file.open(QIODevice::ReadOnly))
            children += QString::fromLatin1(file.readAll()).split(' ', Qt::SkipEmptyParts);
    }
    return children;
}

} // namespace testsupport
