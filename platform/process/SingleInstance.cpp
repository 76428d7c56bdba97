#include "platform/process/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

namespace {

// A folder of this user's own: it exists (made with mode 0700 when missing), is no link,
// belongs to this user and nobody else may write into it.
bool IsPrivateFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0022) == 0;
}

} // namespace

QString SingleInstanceLock::LockFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    // Without a runtime folder: a folder per user in the temp folder, so another user's lock
    // file can never block this user's start; the home folder when that one is not ours.
    const QString perUser = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::getuid());
    if (IsPrivateFolder(QFile::encodeName(perUser)))
        return perUser;
    return QDir::homePath();
}

bool SingleInstanceLock::TryAcquire(const QString& name) {
    Release();
    const QByteArray path =
        QFile::encodeName(LockFolder() + QLatin1Char('/') + name + QStringLiteral(".lock"));
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstanceLock::Release() {
    if (fd_ < 0)
        return;
    // Unlock first, so a descriptor copied into a forked child cannot keep the lock;
    // the file stays for the next user.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

} // namespace plat
