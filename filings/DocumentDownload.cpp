#include "chat/ChatSettings.h"
#include "core/TextFiles.h"
#include "filings/DocumentArchive.h"
#include "filings/FilingsSettings.h"
#include "filings/OutputFiles.h"
#include "filings/ReportWindow.h"
#include "platform/http/Download.h"
#include "platform/text/Exception.h"
#include "platform/ui/BusyCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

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

// Downloads the archive straight into its file, its body never held in memory; false after the
// "ZIP HTTP=" line for a status other than 200, when nothing is written. A run killed while it
// downloaded left its part file beside the archive: it goes first. Throws plat::Exception.
bool DownloadArchive(const plat::http::Request& request, const QString& archivePath,
                     const plat::http::CancelCheck& cancelled, qint64 maxBytes, const NoteLine& log) {
    plat::http::RemoveLeftoverPartFiles(archivePath);
    const plat::http::DownloadResult result =
        plat::http::Download(request, archivePath, cancelled, plat::http::DownloadLimits{maxBytes, 200});
    using plat::http::DownloadError;
    switch (result.error) {
    case DownloadError::None:
        return true;
    case DownloadError::Status:
        log(QStringLiteral("ZIP HTTP=") + QString::number(result.status));
        return false;
    case DownloadError::Cancelled:
        throw plat::Exception(QStringLiteral("cancelled, the program is closing"));
    case DownloadError::File:
        throw plat::Exception(
            QStringLiteral("Cannot create file \"%1\". %2").arg(archivePath, result.errorText));
    default:
        throw plat::Exception(result.errorText);
    }
}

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
                               QStringLiteral("?type=1&Subscription-Key=") + PercentEncoded(g_EdinetKey),
                           FFilings, !g_EdinetKey.isEmpty());
        const NoteLine log = [this](const QString& line) { WriteReportLog(line); };
        // The busy cursor while the archive arrives, the windows painted as it does.
        const plat::BlockingCall call(FCancelled);
        const QString outputFolder = FilingsOutputFolder();
        ForceFolderOrThrow(outputFolder);
        // A run of this document that was killed left its unfinished folder: it goes first.
        RemoveUnfinishedRunFolders(outputFolder, docId);
        const QString archivePath = outputFolder + docId + QStringLiteral(".zip");
        if (!DownloadArchive(request, archivePath, call.Check(), FZipLimits.maxArchiveBytes, log))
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
