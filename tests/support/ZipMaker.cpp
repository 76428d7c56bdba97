/*
 * Makes ZIP archives by running 7z once per item, and edits or inspects the resulting bytes
 * directly. MakeZip stages each item in a temporary folder and adds it to one growing archive,
 * which it reads back before the folder disappears. RenameZipEntry and ZipEntryDataOffset work on
 * those bytes by searching for header signatures, without a full ZIP parser.
 */
#include "tests/support/ZipMaker.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Runs in the staging folder so that relative names become the entry names. Output and errors are
// merged for the failure message; a run is given two minutes.
bool Run7z(const QString& workDir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("7z"), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "7z " << args.join(u' ').toStdString() << " failed: " << p.readAll().toStdString();
        return false;
    }
    return true;
}

// ZIP numbers are little-endian: bytes 05 00 give 5. The caller makes sure that at + 1 is inside
// the array.
std::uint16_t U16(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

} // namespace

QByteArray MakeZip(const std::vector<ZipItem>& items) {
    TempDir dir;
    const QString stage = dir.file(QStringLiteral("stage"));
    QDir().mkpath(stage);
    const QString archive = dir.file(QStringLiteral("out.zip"));
    for (const ZipItem& item : items) {
        const QString path = stage + u'/' + item.name;
        QStringList args{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=") + item.method,
                         archive};
        if (item.name.endsWith(u'/')) {
            QDir().mkpath(path);
            const QString folder = item.name.chopped(1);
            // 7z adds a folder with its contents, so the exclusion keeps files staged there by
            // earlier items from being added again with this item's method.
            args << folder << (QStringLiteral("-x!") + folder + QStringLiteral("/*"));
        } else {
            QDir().mkpath(QFileInfo(path).path());
            if (!item.linkTarget.isEmpty()) {
                // A link cannot be created over an existing file, so one left by an earlier item
                // of the same name goes first.
                QFile::remove(path);
                QFile::link(item.linkTarget, path);
                // Stores the link itself; otherwise 7z would follow it and pack the target's
                // content.
                args << QStringLiteral("-snl");
            } else {
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly) || f.write(item.bytes) != item.bytes.size()) {
                    ADD_FAILURE() << "cannot stage " << path.toStdString();
                    return {};
                }
            }
            args << item.name;
        }
        if (!Run7z(stage, args))
            return {};
    }
    QFile f(archive);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "7z wrote no archive";
        return {};
    }
    return f.readAll();
}

QByteArray RenameZipEntry(QByteArray zip, const QByteArray& from, const QByteArray& to) {
    // Equal lengths keep the header sizes and the offsets in the central directory valid.
    EXPECT_EQ(from.size(), to.size());
    // Local headers hold the name at offset 30, central headers at offset 46.
    for (const auto& [sig, nameAt] :
         {std::pair{QByteArray("PK\x03\x04", 4), 30}, {QByteArray("PK\x01\x02", 4), 46}}) {
        for (qsizetype at = zip.indexOf(sig); at >= 0; at = zip.indexOf(sig, at + 4)) {
            // The name's length field is at offset 26 in a local header and 28 in a central one.
            // Comparing it first stops "a.txt" from matching the start of "a.txt.bak".
            const qsizetype lenAt = at + (nameAt == 30 ? 26 : 28);
            if (lenAt + 2 > zip.size() || U16(zip, lenAt) != from.size())
                continue;
            if (zip.mid(at + nameAt, from.size()) == from)
                zip.replace(at + nameAt, to.size(), to);
        }
    }
    return zip;
}

qsizetype ZipEntryDataOffset(const QByteArray& zip, const QByteArray& name) {
    const QByteArray sig("PK\x03\x04", 4);
    for (qsizetype at = zip.indexOf(sig); at >= 0; at = zip.indexOf(sig, at + 4)) {
        if (at + 30 > zip.size())
            break;
        const std::uint16_t nameLen = U16(zip, at + 26), extraLen = U16(zip, at + 28);
        if (zip.mid(at + 30, nameLen) == name)
            return at + 30 + nameLen + extraLen;
    }
    return -1;
}

} // namespace testsupport
