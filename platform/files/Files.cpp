#include "platform/files/Files.h"

#include "platform/text/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::mutex g_folderMutex;
QString g_folderOverride;

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

QByteArray NativePath(const QString& path) {
    return QFile::encodeName(path);
}

QString WithSlash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ExecutablePath() {
    QByteArray buffer(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), static_cast<size_t>(buffer.size()));
        if (n < 0)
            return {};
        if (n < buffer.size())
            return QFile::decodeName(buffer.left(n));
        buffer.resize(buffer.size() * 2);
    }
}

bool WriteAll(int fd, const QByteArray& bytes) {
    return plat::WriteAllToFd(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Closes on scope exit unless released.
class FdGuard {
  public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result of close().
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

} // namespace

QString ProgramFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_folderOverride.isEmpty())
            return g_folderOverride;
    }
    const QString exe = ExecutablePath();
    if (exe.isEmpty())
        return WithSlash(QDir::currentPath());
    return WithSlash(QFileInfo(exe).path());
}

QString ProgramFilePath() {
    const QString exe = ExecutablePath();
    std::lock_guard lock(g_folderMutex);
    if (g_folderOverride.isEmpty())
        return exe;
    return g_folderOverride + QFileInfo(exe).fileName();
}

void SetProgramFolder(const QString& folder) {
    std::lock_guard lock(g_folderMutex);
    g_folderOverride = folder.isEmpty() ? QString() : WithSlash(folder);
}

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat st {};
    return ::stat(NativePath(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirExists(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat st {};
    return ::stat(NativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const QString& path) {
    if (path.isEmpty())
        return false;
    return ::mkdir(NativePath(path).constData(), 0777) == 0;
}

bool ForceDirectories(const QString& path) {
    if (path.isEmpty())
        return false;
    if (DirExists(path))
        return true;
    return QDir().mkpath(path);
}

namespace {

// Every byte up to the end of the open file.
std::optional<QByteArray> ReadToEnd(int fd, QString* error) {
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetError(error, ErrnoText(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

} // namespace

std::optional<QByteArray> ReadAllBytes(const QString& path, QString* error) {
    if (path.isEmpty()) {
        SetError(error, ErrnoText(ENOENT));
        return std::nullopt;
    }
    const int fd = ::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, ErrnoText(errno));
        return std::nullopt;
    }
    FdGuard guard(fd);
    return ReadToEnd(fd, error);
}

std::optional<QByteArray> ReadRegularFileBytes(const QString& path, QString* error) {
    if (path.isEmpty()) {
        SetError(error, ErrnoText(ENOENT));
        return std::nullopt;
    }
    // Non-blocking, so that a FIFO or a device put in the file's place opens at once and is
    // refused below instead of blocking the caller.
    const int fd = ::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        SetError(error, ErrnoText(errno));
        return std::nullopt;
    }
    FdGuard guard(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        SetError(error, ErrnoText(errno));
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        SetError(error, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    return ReadToEnd(fd, error);
}

bool WriteAllBytes(const QString& path, const QByteArray& bytes, QString* error) {
    if (path.isEmpty()) {
        SetError(error, ErrnoText(ENOENT));
        return false;
    }
    const int fd = ::open(NativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetError(error, ErrnoText(errno));
        return false;
    }
    FdGuard guard(fd);
    if (!WriteAll(fd, bytes)) {
        SetError(error, ErrnoText(errno));
        return false;
    }
    if (!guard.close()) {
        SetError(error, ErrnoText(errno));
        return false;
    }
    return true;
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    if (path.isEmpty()) {
        SetError(error, ErrnoText(ENOENT));
        return false;
    }
    // A link is replaced at its target, so the link itself survives.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            target = resolved;
    }
    const QByteArray nativeTarget = NativePath(target);
    struct stat old {};
    const bool hadFile = ::stat(nativeTarget.constData(), &old) == 0;
    if (hadFile && S_ISDIR(old.st_mode)) {
        SetError(error, ErrnoText(EISDIR));
        return false;
    }

    // The temporary file sits beside the target so that the rename stays on one file system.
    QByteArray tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = nativeTarget + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetError(error, ErrnoText(errno));
        return false;
    }
    FdGuard guard(fd);
    const auto fail = [&](int err) {
        if (guard.get() >= 0)
            guard.close();
        ::unlink(tempPath.constData());
        SetError(error, ErrnoText(err));
        return false;
    };
    if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail(errno);
    if (!WriteAll(fd, bytes))
        return fail(errno);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (!guard.close())
        return fail(errno);
    if (::rename(tempPath.constData(), nativeTarget.constData()) != 0)
        return fail(errno);
    return true;
}

SharedFile::~SharedFile() {
    Close();
}

bool SharedFile::Open(const QString& path, QString* error) {
    Close();
    if (path.isEmpty()) {
        SetError(error, ErrnoText(ENOENT));
        return false;
    }
    // O_APPEND makes each write land at the end even when another process appends
    // between our seek and our write.
    const int fd = ::open(NativePath(path).constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, ErrnoText(errno));
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool SharedFile::Append(QByteArrayView bytes) {
    // Opened with O_APPEND: every write lands at the end, wherever others have taken it.
    return fd_ >= 0 && WriteAllToFd(fd_, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

void SharedFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool WriteAllToFd(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace plat
