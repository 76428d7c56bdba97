/*
 * Joins the matching files of the log folder into one text, skipping those that can't be opened.
 */
#include "tests/support/DayLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace testsupport {

QString DayLogText(const QString& programFolder) {
    static const QRegularExpression dayName(QStringLiteral("^\\d{8}\\.txt$"));
    const QDir logDir(QDir(programFolder).filePath(QStringLiteral("log")));
    QString text;
    // For eight-digit dates, name order is date order: 20240131.txt comes before 20240201.txt.
    for (const QString& name : logDir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        if (!dayName.match(name).hasMatch())
            continue;
        QFile file(logDir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace testsupport
