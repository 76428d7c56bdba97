#include "chat/ChatSettings.h"
#include "core/TextFiles.h"
#include "filings/DocumentArchive.h"
#include "filings/FilingsSettings.h"
#include "filings/OutputFiles.h"
#include "filings/ReportWindow.h"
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

} // namespace

QString TChatGPT::DownloadAndMergeDocument(const QString& docId) {
    try {
        if (!IsPlainDocumentId(docId))
            throw plat::Exception(QStringLiteral("the document id is not a plain name"));
        plat::http::Request request =
            FilingsRequest(FFilings.downloadRoot + QStringLiteral("/documents/") + PercentEncoded(docId) +
                               QStringLiteral("?type=1&Subscription-Key=") + PercentEncoded(g_EdinetKey),
                           FFilings, !g_EdinetKey.isEmpty());
        // The archive is held in memory until it is written: no larger than the extraction takes.
        request.maxBodyBytes = static_cast<std::size_t>(FZipLimits.maxArchiveBytes);
        const plat::http::Response response =
            plat::http::Get(request, plat::BlockingCall(FCancelled).Check());
        if (!response.ok())
            throw plat::Exception(RequestFailureText(response));
        if (response.status != 200) {
            WriteReportLog(QStringLiteral("ZIP HTTP=") + QString::number(response.status));
            return {};
        }

        const QString outputFolder = FilingsOutputFolder();
        ForceFolderOrThrow(outputFolder);
        const QString archivePath = outputFolder + docId + QStringLiteral(".zip");
        WriteBytesOrThrow(archivePath, response.body);

        // Each run extracts into a folder of its own, so the merge holds this filing alone.
        const QString runFolder = MakeFreshRunFolder(outputFolder, docId);
        QString textFolder;
        try {
            textFolder = ExtractDocumentZip(archivePath, runFolder, FZipLimits);
        } catch (const plat::Exception&) {
            // A failed extraction leaves nothing behind: the run's folder goes with all it holds.
            QDir(runFolder).removeRecursively();
            throw;
        }
        WriteReportLog(QStringLiteral("Extracted text to: ") + textFolder);

        const QString textRoot = QFileInfo(textFolder).absoluteFilePath() + u'/';
        const QString mergedPath = outputFolder + docId + QStringLiteral(".txt");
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
        WriteReportLog(QStringLiteral("Merged to: ") + mergedPath);
        return mergedPath;
    } catch (const plat::Exception& e) {
        WriteReportLog(QStringLiteral("ZIP err: ") + e.message());
        return {};
    }
}
