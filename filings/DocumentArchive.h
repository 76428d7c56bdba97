#pragma once
// A filing's archive on disk: extraction into a run's own folder, HTML files turned into text
// files, and the helpers of the merge.
#include "platform/zip/ZipReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The work and text roots of one extraction, each with a trailing "/".
struct FolderPair {
    QString workRoot;
    QString textRoot;
};

// True for a document id that can name files and a URL path piece: not empty, not "." or "..",
// and without "\", "/", ":" or control characters.
bool IsPlainDocumentId(const QString& docId);

// A new folder "<prefix>_<yyyymmdd_hhnnss_zzz>" (with "_2", "_3", ... when taken) below the
// parent, made for one run alone; its path with a trailing "/". Throws plat::Exception.
QString MakeFreshRunFolder(const QString& parent, const QString& prefix);

// Extracts the archive into runFolder + "work" (folder entries, names that would leave the
// folder and symbolic links are skipped), converts every .htm and then every .html file there
// into runFolder + "text", and returns that text folder (no trailing "/"). Throws
// plat::Exception; the archive is closed on every path.
QString ExtractDocumentZip(const QString& archivePath, const QString& runFolder,
                           const plat::zip::Limits& limits);

// Writes text root + the HTML file's path below the work root + ".txt": its HtmlToText as UTF-8
// without a byte-order mark. Throws plat::Exception.
void ConvertHtmlFileToText(const FolderPair& folders, const QString& htmlPath);

// The bytes as text by their byte-order mark (UTF-8, UTF-16LE, UTF-16BE), UTF-8 without one;
// throws plat::Exception for bytes that are not valid UTF-8.
QString DecodeTextBytes(const QByteArray& bytes);

// Creates the folder of the file path with its parents when it is missing. Throws
// plat::Exception when it cannot.
void ForceFileFolder(const QString& filePath);

// Every file below the root (with a trailing "/") whose name ends in the suffix (ASCII letters in
// any case), in the file system's order, a subfolder's files where the subfolder is met; links
// are passed over.
QStringList ListFilesBySuffix(const QString& root, const QString& suffix);
