#include "filings/DocumentArchive.h"

#include "core/TextFiles.h"
#include "filings/HtmlToText.h"
#include "filings/OutputFiles.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Joins byte pairs by hand, so the result does not depend on the machine's byte order: FF FE 41 00
// read from 2 gives the one unit 0x0041. A lone last byte is dropped by the division. The size
// must be at least from.
QString Utf16Text(const QByteArray& bytes, qsizetype from, bool bigEndian) {
    const qsizetype units = (bytes.size() - from) / 2;
    QString text(units, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + from;
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char a = p[2 * i], b = p[2 * i + 1];
        text[i] = QChar(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return text;
}

void ListInto(const QString& folder, const QString& suffix, QStringList& files) {
    // Hidden is needed for names that begin with a dot. NoSymLinks keeps a link to a parent folder
    // from making the recursion endless.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System |
                                QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Folders are tested first, so a folder named "x.htm" is entered and not listed as a file.
        if (info.isDir())
            ListInto(info.filePath(), suffix, files);
        else if (info.fileName().endsWith(suffix, Qt::CaseInsensitive))
            files.append(info.filePath());
    }
}

const QString kUnfinished = QStringLiteral(".unfinished");
// Skipped entries named one by one; an archive of many more gets one line for the rest.
constexpr qint64 kNamedSkips = 100;

// Why the file entry of that decoded name is not extracted, empty when it is; an entry to be
// extracted adds its relative path to those extracted.
QString SkipReason(const plat::zip::Entry& entry, const QString& name, QSet<QString>& extracted) {
    const auto relative = plat::zip::RelativeEntryPath(name);
    if (!relative)
        return plat::zip::EntryPathFault(name);
    if (entry.isSymbolicLink)
        return QStringLiteral("it is a symbolic link");
    if (extracted.contains(*relative))
        return QStringLiteral("an entry of that name came before it and is kept");
    extracted.insert(*relative);
    return {};
}

} // namespace

// A name such as "..a" passes, since without a separator it stays one ordinary path piece.
bool IsPlainDocumentId(const QString& docId) {
    if (docId.isEmpty() || docId == QLatin1String(".") || docId == QLatin1String(".."))
        return false;
    for (const QChar c : docId) {
        if (c == u'\\' || c == u'/' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

RunFolder MakeFreshRunFolder(const QString& parent, const QString& prefix) {
    ForceFolderOrThrow(parent);
    const QString base =
        parent + prefix + u'_' +
        plat::FormatDateTime(QStringLiteral("yyyymmdd_hhnnss_zzz"), QDateTime::currentDateTime());
    for (int n = 1; n <= 1000; ++n) {
        const QString folder = n == 1 ? base : base + u'_' + QString::number(n);
        const QString unfinished = folder + kUnfinished;
        if (QFileInfo::exists(folder))
            continue;
        if (plat::CreateDir(unfinished))
            return {unfinished + u'/', folder + u'/'};
        if (!QFileInfo::exists(unfinished))
            break;
    }
    throw plat::Exception(QStringLiteral("Cannot create a folder for this run below \"%1\"").arg(parent));
}

void FinishRunFolder(const RunFolder& folder) {
    const QString from = folder.unfinished.chopped(1);
    const QString to = folder.finished.chopped(1);
    if (!QDir().rename(from, to))
        throw plat::Exception(QStringLiteral("Cannot rename folder \"%1\" to \"%2\"").arg(from, to));
}

void RemoveUnfinishedRunFolders(const QString& parent, const QString& prefix) {
    const QRegularExpression name(
        QStringLiteral("^%1_\\d{8}_\\d{6}_\\d{3}(_\\d+)?%2$")
            .arg(QRegularExpression::escape(prefix), QRegularExpression::escape(kUnfinished)));
    const QDir folder(parent);
    for (const QString& entry :
         folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (name.match(entry).hasMatch())
            QDir(folder.filePath(entry)).removeRecursively();
    }
}

void ExtractDocumentZip(const QString& archivePath, const QString& runFolder, const plat::zip::Limits& limits,
                        const NoteLine& note) {
    const QString workFolder = runFolder + QStringLiteral("work");
    const QString textFolder = runFolder + QStringLiteral("text");
    ForceFolderOrThrow(workFolder);
    ForceFolderOrThrow(textFolder);
    {
        plat::zip::ZipReader reader(limits);
        reader.Open(archivePath);
        QSet<QString> extracted; // relative paths, so "./a.htm" meets "a.htm"
        qint64 skippedCount = 0;
        for (int i = 0; i < reader.Count(); ++i) {
            const plat::zip::Entry& entry = reader.At(i);
            const auto name = plat::DecodeUtf8Strict(entry.rawName, false);
            if (!name)
                throw plat::Exception(QStringLiteral("ZIP entry name \"%1\" is not valid UTF-8")
                                          .arg(plat::zip::EscapedEntryName(entry.rawName)));
            if (name->endsWith(u'/'))
                continue;
            const QString skipped = SkipReason(entry, *name, extracted);
            if (skipped.isEmpty()) {
                reader.Extract(i, workFolder);
            } else if (++skippedCount <= kNamedSkips) {
                note(QStringLiteral("ZIP skipped \"%1\": %2")
                         .arg(plat::zip::EscapedEntryName(entry.rawName), skipped));
            }
        }
        if (skippedCount > kNamedSkips)
            note(QStringLiteral("ZIP skipped %1 more entries").arg(skippedCount - kNamedSkips));
    }
    const FolderPair folders{workFolder + u'/', textFolder + u'/'};
    const QStringList htm = ListFilesBySuffix(folders.workRoot, QStringLiteral(".htm"));
    const QStringList html = ListFilesBySuffix(folders.workRoot, QStringLiteral(".html"));
    for (const QStringList* list : {&htm, &html}) {
        for (const QString& file : *list)
            ConvertHtmlFileToText(folders, file);
    }
}

void ConvertHtmlFileToText(const FolderPair& folders, const QString& htmlPath) {
    const QString plain = HtmlToText(DecodeTextBytes(ReadFileBytesOrThrow(htmlPath)));
    const QString full = QFileInfo(htmlPath).absoluteFilePath();
    // The cut needs an absolute workRoot with its trailing "/"; a file outside it is reduced to
    // its bare name.
    const QString relative =
        full.startsWith(folders.workRoot) ? full.mid(folders.workRoot.size()) : QFileInfo(full).fileName();
    // ".txt" is added to the full name, so "sub/a.htm" and "sub/a.html" become "sub/a.htm.txt" and
    // "sub/a.html.txt" and do not overwrite each other.
    const QString textPath = folders.textRoot + relative + QStringLiteral(".txt");
    ForceFileFolder(textPath);
    WriteBytesOrThrow(textPath, plain.toUtf8());
}

QString DecodeTextBytes(const QByteArray& bytes) {
    // The bytes FF and FE do not occur in UTF-8, so testing for the UTF-16 marks first cannot
    // misread valid UTF-8 text.
    if (bytes.startsWith("\xFF\xFE"))
        return Utf16Text(bytes, 2, false);
    if (bytes.startsWith("\xFE\xFF"))
        return Utf16Text(bytes, 2, true);
    const auto text = plat::DecodeUtf8Strict(bytes, true); // a UTF-8 byte-order mark is skipped
    if (!text)
        throw plat::Exception(QStringLiteral("The text is not valid UTF-8"));
    return *text;
}

void ForceFileFolder(const QString& filePath) {
    const QString folder = QFileInfo(filePath).path();
    if (!folder.isEmpty() && !plat::DirExists(folder))
        ForceFolderOrThrow(folder);
}

QStringList ListFilesBySuffix(const QString& root, const QString& suffix) {
    QStringList files;
    ListInto(root.endsWith(u'/') ? root.chopped(1) : root, suffix, files);
    return files;
}
