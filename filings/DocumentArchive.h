#pragma once
// A filing's archive on disk: extraction into a run's own folder, HTML files turned into text
// files, and the helpers of the merge.
#include "platform/zip/ZipReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The work and text roots of one extraction, each with a trailing "/".
struct FolderPair {
    QString workRoot;
    QString textRoot;
};

// True for a document id that can name files and a URL path piece: not empty, not "." or "..",
// and without "\", "/", ":" or control characters.
bool IsPlainDocumentId(const QString& docId);

// A run's own folder below the parent, each path with a trailing "/": it is made as
// "<prefix>_<yyyymmdd_hhnnss_zzz>.unfinished" (with "_2", "_3", ... before ".unfinished" when
// taken) and renamed without the suffix once the run has filled it, so a killed run's folder is
// known by its name.
struct RunFolder {
    QString unfinished;
    QString finished;
};

// Makes a fresh unfinished run folder. Throws plat::Exception.
RunFolder MakeFreshRunFolder(const QString& parent, const QString& prefix);

// Gives the run folder its finished name. Throws plat::Exception.
void FinishRunFolder(const RunFolder& folder);

// Removes every unfinished run folder of the prefix below the parent: what runs that were killed
// left. Folders of other prefixes and finished ones stay.
void RemoveUnfinishedRunFolders(const QString& parent, const QString& prefix);

// A line for the report log.
using NoteLine = std::function<void(const QString&)>;

// Extracts the archive into runFolder + "work" and converts every .htm and then every .html file
// there into runFolder + "text". Folder entries are passed over; an entry whose name would leave
// the folder, a symbolic link and a later entry of a name already extracted are skipped, each
// with a line to note (the first 100; one line counts the rest). Throws plat::Exception (an entry
// name that is not UTF-8 included); the archive is closed on every path.
void ExtractDocumentZip(const QString& archivePath, const QString& runFolder, const plat::zip::Limits& limits,
                        const NoteLine& note);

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
