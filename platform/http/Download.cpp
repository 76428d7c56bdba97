#include "platform/http/Download.h"

#include "platform/files/Files.h"

#include "platform/http/CurlEasy.h"
#include "platform/text/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::http {
namespace {

using namespace detail;

constexpr char kPartSuffix[] = ".part"; // followed by up to 8 lowercase hexadecimal digits

// The temporary file beside the target; removed on destruction unless it was renamed over the
// target.
class PartFile {
  public:
    explicit PartFile(QByteArray target) : target_(std::move(target)) {}
    ~PartFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.isEmpty() && !committed_)
            ::unlink(path_.constData());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // Creates the file with a fresh name; false with errno set.
    bool Create() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray path =
                target_ + kPartSuffix + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = path;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // Writes every byte; false with errno set.
    bool Write(const char* data, size_t size) { return plat::WriteAllToFd(fd_, data, size); }

    // Gives the file the permissions of the file it replaces, flushes it and renames it over the
    // target; false with errno set.
    bool Commit() {
        struct stat old {};
        if (::stat(target_.constData(), &old) == 0) {
            if (S_ISDIR(old.st_mode)) {
                errno = EISDIR;
                return false;
            }
            if (::fchmod(fd_, old.st_mode & 07777) != 0)
                return false;
        }
        if (::fsync(fd_) != 0)
            return false;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return false;
        if (::rename(path_.constData(), target_.constData()) != 0)
            return false;
        committed_ = true;
        return true;
    }

  private:
    QByteArray target_;
    QByteArray path_;
    int fd_ = -1;
    bool committed_ = false;
};

struct FileSink {
    PartFile* file;
    CURL* easy;
    DownloadLimits limits;
    int fileErrno = 0;        // set when the file failed; the transfer stops then
    bool tooLarge = false;    // the body passed limits.maxBytes; the transfer stops then
    bool wrongStatus = false; // the answer's status is not limits.onlyStatus; the transfer stops then
    qint64 bytes = 0;
};

bool WrongStatus(CURL* easy, const DownloadLimits& limits) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return limits.onlyStatus > 0 && status != limits.onlyStatus;
}

// The file is created with the first body bytes, so an answer that never comes leaves no file.
size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const size_t n = size * count;
    if (!sink->file->IsOpen() && WrongStatus(sink->easy, sink->limits)) {
        sink->wrongStatus = true;
        return 0; // makes libcurl stop with a write error
    }
    if (sink->limits.maxBytes > 0 && static_cast<qint64>(n) > sink->limits.maxBytes - sink->bytes) {
        sink->tooLarge = true;
        return 0;
    }
    if (!sink->file->IsOpen() && !sink->file->Create()) {
        sink->fileErrno = errno ? errno : EIO;
        return 0; // makes libcurl stop with a write error
    }
    if (!sink->file->Write(data, n)) {
        sink->fileErrno = errno ? errno : EIO;
        return 0;
    }
    sink->bytes += static_cast<qint64>(n);
    return n;
}

int CheckCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::function<bool()>*>(user);
    return (*cancelled)() ? 1 : 0; // not 0: libcurl ends the transfer
}

DownloadResult Failure(DownloadError error, QString text, int status = 0) {
    DownloadResult result;
    result.error = error;
    result.errorText = std::move(text);
    result.status = status;
    return result;
}

// A link is replaced at its destination, so the link itself survives.
QByteArray NativeTarget(const QString& targetPath) {
    const QFileInfo info(targetPath);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            return QFile::encodeName(resolved);
    }
    return QFile::encodeName(targetPath);
}

// What a transfer that did not end well failed of.
DownloadResult FailureOf(CURLcode code, int status, const FileSink& sink, const char* errorBuffer) {
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return Failure(DownloadError::Cancelled, QStringLiteral("cancelled"), status);
    if (sink.fileErrno != 0)
        return Failure(DownloadError::File, ErrnoText(sink.fileErrno), status);
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return Failure(DownloadError::Receive, TooLargeText(static_cast<std::size_t>(sink.limits.maxBytes)),
                       status);
    if (sink.wrongStatus || code == CURLE_HTTP_RETURNED_ERROR)
        return Failure(DownloadError::Status, QStringLiteral("HTTP status %1").arg(status), status);
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    if (errorBuffer[0] != '\0')
        text += QStringLiteral(": ") + QString::fromUtf8(errorBuffer).trimmed();
    // Once the final answer has begun, a failure is one of the body; before it (a redirect that
    // led nowhere included), the URL could not be opened.
    const bool answered = sink.bytes > 0 || (status >= 200 && status < 300);
    return Failure(answered ? DownloadError::Receive : DownloadError::Request, text, status);
}

} // namespace

DownloadResult Download(const Request& request, const QString& targetPath,
                        const std::function<bool()>& cancelled, const DownloadLimits& limits) {
    GlobalInit();
    const EasyHandle easy(curl_easy_init());
    if (!easy)
        return Failure(DownloadError::Setup, QStringLiteral("curl_easy_init failed"));
    RequestStorage storage;
    QString setupError;
    if (const Error setup = ConfigureRequest(easy.get(), request, &storage, &setupError);
        setup != Error::None)
        return Failure(setup == Error::BadUrl || setup == Error::Insecure ? DownloadError::Request
                                                                          : DownloadError::Setup,
                       setupError);
    if (targetPath.isEmpty())
        return Failure(DownloadError::File, ErrnoText(ENOENT));

    PartFile file(NativeTarget(targetPath));
    FileSink sink{&file, easy.get(), limits};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::max<qint64>(limits.maxBytes, 0)));
    curl_easy_setopt(easy.get(), CURLOPT_FAILONERROR, 1L); // a status of 400 or more ends before the body
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    if (cancelled) {
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, CheckCancelled);
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &cancelled);
        curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(easy.get());
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, nullptr); // the buffer dies with this call
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);

    if (code == CURLE_OK && WrongStatus(easy.get(), limits))
        return Failure(DownloadError::Status, QStringLiteral("HTTP status %1").arg(status),
                       static_cast<int>(status));
    if (code == CURLE_OK) {
        DownloadResult result;
        result.status = static_cast<int>(status);
        result.bytes = sink.bytes;
        if ((!file.IsOpen() && !file.Create()) || !file.Commit())
            return Failure(DownloadError::File, ErrnoText(errno), result.status);
        return result;
    }
    return FailureOf(code, static_cast<int>(status), sink, errorBuffer);
}

void RemoveLeftoverPartFiles(const QString& targetPath) {
    const QFileInfo target(targetPath);
    const QString prefix = target.fileName() + QLatin1String(kPartSuffix);
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QStringView digits = QStringView(name).mid(prefix.size());
        const bool hex =
            !digits.isEmpty() && digits.size() <= 8 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
            });
        if (hex)
            QFile::remove(folder.filePath(name));
    }
}

} // namespace plat::http
