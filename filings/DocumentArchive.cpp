/*
 * Unpacks an archive into a run folder and turns its HTML files into a matching tree of text
 * files. The caller gets a folder from MakeFreshRunFolder first and passes it to
 * ExtractDocumentZip, which extracts below "work", lists the HTML files there and has
 * ConvertHtmlFileToText write their text below "text". Failures travel as plat::Exception, and
 * what was made until then stays on disk for the caller to remove.
 */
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

// The parent is joined as it stands and must end with "/".
QString MakeFreshRunFolder(const QString& parent, const QString& prefix) {
    ForceFolderOrThrow(parent);
    const QString base =
        parent + prefix + u'_' +
        plat::FormatDateTime(QStringLiteral("yyyymmdd_hhnnss_zzz"), QDateTime::currentDateTime());
    for (int n = 1; n <= 1000; ++n) {
        const QString folder = n == 1 ? base : base + u'_' + QString::number(n);
        // Creating the folder is also the test whether the name is free. A separate check
        // beforehand would let two runs settle on the same folder.
        if (plat::CreateDir(folder))
            return folder + u'/';
        // A failure with nothing at that path is no name clash, so trying further numbers would
        // not help.
        if (!QFileInfo::exists(folder))
            break;
    }
    throw plat::Exception(QStringLiteral("Cannot create a folder for this run below \"%1\"").arg(parent));
}

QString ExtractDocumentZip(const QString& archivePath, const QString& runFolder,
                           const plat::zip::Limits& limits) {
    const QString workFolder = runFolder + QStringLiteral("work");
    const QString textFolder = runFolder + QStringLiteral("text");
    ForceFolderOrThrow(workFolder);
    ForceFolderOrThrow(textFolder);
    {
        // The reader lives in this block alone, so it is gone before the conversion starts.
        plat::zip::ZipReader reader(limits);
        reader.Open(archivePath);
        for (int i = 0; i < reader.Count(); ++i) {
            const plat::zip::Entry& entry = reader.At(i);
            const auto name = plat::DecodeUtf8Strict(entry.rawName, false);
            if (!name)
                throw plat::Exception(QStringLiteral("ZIP entry name is not valid UTF-8"));
            // These entries are passed over and the rest is still extracted, whereas a name that
            // is not valid UTF-8 fails the whole archive.
            if (name->endsWith(u'/') || !plat::zip::RelativeEntryPath(*name) || entry.isSymbolicLink)
                continue;
            reader.Extract(i, workFolder);
        }
    }
    const FolderPair folders{workFolder + u'/', textFolder + u'/'};
    // A name ending in ".html" does not end in ".htm", so no file is in both lists and none is
    // converted twice.
    const QStringList htm = ListFilesBySuffix(folders.workRoot, QStringLiteral(".htm"));
    const QStringList html = ListFilesBySuffix(folders.workRoot, QStringLiteral(".html"));
    for (const QStringList* list : {&htm, &html}) {
        for (const QString& file : *list)
            ConvertHtmlFileToText(folders, file);
    }
    return textFolder;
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
