#pragma once
// ZIP archives made by 7z for tests: each file is written into a staging folder and added with
// its own method, in the order given, so one archive can mix methods. Never checked in.
#include <QByteArray>
#include <QString>
#include <vector>

namespace testsupport {

struct ZipItem {
    QString name;     // relative path; a name ending in "/" adds a folder entry alone
    QByteArray bytes; // the file's content
    QString method = QStringLiteral("Deflate64"); // 7z's -mm: Copy, Deflate, Deflate64, BZip2
    QString linkTarget; // not empty: the item is a symbolic link to this target (stored as a link)
};

// The archive's bytes; an empty array (and a test failure) when 7z fails.
QByteArray MakeZip(const std::vector<ZipItem>& items);

// Every occurrence of the name in the archive's local and central headers replaced by another
// name of the same length, so tests can make names that 7z will not write ("../x.htm").
QByteArray RenameZipEntry(QByteArray zip, const QByteArray& from, const QByteArray& to);

// The offset of an entry's compressed data, taken from its local header; -1 when not found.
qsizetype ZipEntryDataOffset(const QByteArray& zip, const QByteArray& name);

} // namespace testsupport
