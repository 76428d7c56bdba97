#include "platform/process/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace plat {

ChildProcess::~ChildProcess() {
    Terminate();
}

bool ChildProcess::Start(const QString& program, const QStringList& args, QString* error) {
    Terminate();
    pid_ = 0;
    reaped_ = false;
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The child reads nothing and writes its chatter nowhere: none of our files can
    // become its standard streams.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = program.contains(QLatin1Char('/'))
                       ? posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ)
                       : posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    pid_ = pid;
    return true;
}

bool ChildProcess::Running() {
    if (pid_ <= 0 || reaped_)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_t(pid_), &status, WNOHANG);
    if (r == pid_t(pid_) || (r < 0 && errno == ECHILD)) {
        reaped_ = true;
        return false;
    }
    return true;
}

bool ChildProcess::WaitForExit(int ms) {
    for (int waited = 0;; waited += 20) {
        if (!Running())
            return true;
        if (waited >= ms)
            return false;
        QThread::msleep(20);
    }
}

void ChildProcess::Terminate(int graceMs) {
    if (pid_ <= 0)
        return;
    if (Running()) {
        ::kill(-pid_t(pid_), SIGTERM);
        ::kill(pid_t(pid_), SIGTERM);
        if (!WaitForExit(graceMs)) {
            ::kill(-pid_t(pid_), SIGKILL);
            ::kill(pid_t(pid_), SIGKILL);
            WaitForExit(5000);
        }
    }
    // Whatever the group still holds ends with its leader.
    ::kill(-pid_t(pid_), SIGKILL);
    pid_ = 0;
}

QString FindOnPath(const QStringList& names) {
    for (const QString& n : names) {
        const QString found = QStandardPaths::findExecutable(n);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace plat
