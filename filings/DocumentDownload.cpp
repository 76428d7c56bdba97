#include "core/TextFiles.h"
#include "filings/DocumentArchive.h"
#include "filings/FilingsSettings.h"
#include "filings/OutputFiles.h"
#include "filings/ReportWindow.h"
#include "filings/ServiceGet.h"
#include "platform/text/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An output file that reports its errors by exception. QFile buffers what is written, so an error
// such as a full disk may show up as late as the flush. Close must therefore be called at the end:
// the destructor would close the file too, but without reporting anything.
class MergedFile {
  public:
    explicit MergedFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw plat::Exception(
                QStringLiteral("Cannot create file \"%1\". %2").arg(path, file_.errorString()));
    }
    void Write(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        if (file_.write(bytes) != bytes.size())
            throw plat::Exception(
                QStringLiteral("Cannot write file \"%1\". %2").arg(file_.fileName(), file_.errorString()));
    }
    void Close() {
        if (!file_.flush())
            throw plat::Exception(
                QStringLiteral("Cannot write file \"%1\". %2").arg(file_.fileName(), file_.errorString()));
        file_.close();
    }

  private:
    QFile file_;
};

// Extracts the archive into a fresh folder of this run, so the merge holds this filing alone, and
// returns the finished folder's "text" folder. A failed extraction leaves nothing behind: the
// run's folder goes with all it holds.
QString ExtractIntoRunFolder(const QString& outputFolder, const QString& docId, const QString& archivePath,
                             const plat::zip::Limits& limits, const NoteLine& log) {
    const RunFolder run = MakeFreshRunFolder(outputFolder, docId);
    try {
        ExtractDocumentZip(archivePath, run.unfinished, limits, log);
        FinishRunFolder(run);
    } catch (const plat::Exception&) {
        QDir(run.unfinished).removeRecursively();
        throw;
    }
    return run.finished + QStringLiteral("text");
}

// Writes every text file below the text folder into the merged file, each after a header line of
// its relative name. Throws plat::Exception.
void MergeTextFiles(const QString& textFolder, const QString& mergedPath) {
    const QString textRoot = QFileInfo(textFolder).absoluteFilePath() + u'/';
    MergedFile merged(mergedPath);
    for (const QString& file : ListFilesBySuffix(textRoot, QStringLiteral(".txt"))) {
        const QString full = QFileInfo(file).absoluteFilePath();
        const QString relative =
            full.size() >= textRoot.size() &&
                    full.left(textRoot.size()).compare(textRoot, Qt::CaseInsensitive) == 0
                ? full.mid(textRoot.size())
                : QFileInfo(full).fileName();
        merged.Write(QStringLiteral("\r\n===== ") + relative + QStringLiteral(" =====\r\n"));
        merged.Write(DecodeTextBytes(ReadFileBytesOrThrow(full)));
        merged.Write(QStringLiteral("\r\n"));
    }
    merged.Close();
}

} // namespace

QString TChatGPT::DownloadAndMergeDocument(const QString& docId) {
    try {
        if (!IsPlainDocumentId(docId))
            throw plat::Exception(QStringLiteral("the document id is not a plain name"));
        const plat::http::Request request =
            FilingsRequest(FFilings.downloadRoot + QStringLiteral("/documents/") + PercentEncoded(docId) +
                               QStringLiteral("?type=1&Subscription-Key="),
                           g_EdinetKey, FFilings);
        const NoteLine log = [this](const QString& line) { WriteReportLog(line); };
        const QString outputFolder = FilingsOutputFolder();
        ForceFolderOrThrow(outputFolder);
        // A run of this document that was killed left its unfinished folder: it goes first.
        RemoveUnfinishedRunFolders(outputFolder, docId);
        const QString archivePath = outputFolder + docId + QStringLiteral(".zip");
        // Straight into the archive's file, its body never held in memory.
        if (!GetFromFilings(request, {QStringLiteral("ZIP"), archivePath, FZipLimits.maxArchiveBytes},
                            FCancelled, log))
            return {};

        const QString textFolder = ExtractIntoRunFolder(outputFolder, docId, archivePath, FZipLimits, log);
        WriteReportLog(QStringLiteral("Extracted text to: ") + textFolder);
        const QString mergedPath = outputFolder + docId + QStringLiteral(".txt");
        MergeTextFiles(textFolder, mergedPath);
        WriteReportLog(QStringLiteral("Merged to: ") + mergedPath);
        return mergedPath;
    } catch (const plat::Exception& e) {
        WriteReportLog(QStringLiteral("ZIP err: ") + e.message());
        return {};
    }
}
