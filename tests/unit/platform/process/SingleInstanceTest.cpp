/*
 * Checks plat::SingleInstanceLock between real processes by starting this same test binary again
 * as a second holder. An environment variable carries the lock name and switches the new process
 * into a small command loop, which runs before main and never reaches the tests. Holder wraps that
 * process: its constructor starts it, next() reads its status words and send() gives it commands.
 * The fixture points XDG_RUNTIME_DIR at a temporary folder of its own, and both processes must see
 * the same folder for their locks to meet.
 */
#include "platform/process/SingleInstance.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder's path as the environment names it: no closing slash.
QString folderOf(const testsupport::TempDir& dir) {
    return QDir::cleanPath(dir.path());
}

constexpr char kNameVar[] = "MORVEXA_TEST_LOCK_NAME";

// The second process: this test binary started again with the lock name in its
// environment. Before any test runs it takes the lock, says "held" or "refused", then
// follows commands read from standard input: "release" releases the lock, "quit" ends
// the process still holding it.
[[maybe_unused]] const bool kHolderMode = [] {
    const QString name = qEnvironmentVariable(kNameVar);
    // An ordinary test run has no such variable and goes on to main from here.
    if (name.isEmpty())
        return false;
    plat::SingleInstanceLock lock;
    // The flush matters: standard output is a pipe here, and an unflushed word would leave the
    // parent waiting in next().
    std::cout << (lock.TryAcquire(name) ? "held" : "refused") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release") {
            lock.Release();
            std::cout << "released" << std::endl;
        } else if (line == "quit") {
            // _Exit runs no destructors, so the lock is not released by the program's own code and
            // has to go with the process.
            std::_Exit(0);
        }
    }
    // Reached when standard input closes, as ~Holder does. Returning instead would let the second
    // process go on and run the tests itself.
    std::_Exit(0);
}();

void EnsureCoreApp() {
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps referring to argc and argv for its whole life, so they are static.
    // The object itself is never deleted.
    static int argc = 1;
    static char name[] = "test_process";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

QString SelfPath() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// The second process holding (or trying to hold) a lock.
class Holder {
  public:
    Holder(const QString& name, const QString& runtimeDir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kNameVar), name);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        proc_.setProcessEnvironment(env);
        // Keeps anything written to standard error out of the status words that next() reads.
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start(SelfPath(), QStringList());
    }
    ~Holder() {
        if (proc_.state() != QProcess::NotRunning) {
            // The end of input stops the child's command loop, so it normally exits by itself. The
            // kill is for a child that does not do so within 10 seconds.
            proc_.closeWriteChannel();
            if (!proc_.waitForFinished(10000)) {
                proc_.kill();
                proc_.waitForFinished(5000);
            }
        }
    }
    // The next status word of the child ("held", "refused", "released").
    QString next() {
        // A whole line may already be buffered from an earlier read, and waiting for new data then
        // would stall, so the buffer is asked first.
        while (!proc_.canReadLine()) {
            if (!proc_.waitForReadyRead(20000))
                return QStringLiteral("<no answer: %1>").arg(proc_.errorString());
        }
        return QString::fromUtf8(proc_.readLine()).trimmed();
    }
    void send(const char* command) {
        proc_.write(command);
        proc_.write("\n");
        proc_.waitForBytesWritten(5000);
    }
    bool waitExit() { return proc_.waitForFinished(20000); }

  private:
    QProcess proc_;
};

class SingleInstanceTest : public testing::Test {
  protected:
    void SetUp() override {
        EnsureCoreApp();
        ASSERT_TRUE(runtime_.isValid());
        // qgetenv gives an empty array both for an unset variable and for an empty one, so
        // TearDown needs this flag to restore the right state.
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folderOf(runtime_)));
    }
    void TearDown() override {
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", oldRuntime_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString uniqueName(const char* tag) const {
        // The process id keeps test programs that run at the same time from using one lock name.
        return QStringLiteral("morvexa-test-%1-%2").arg(::getpid()).arg(QLatin1String(tag));
    }

    testsupport::TempDir runtime_;
    bool hadRuntime_ = false;
    QByteArray oldRuntime_;
};

TEST_F(SingleInstanceTest, SecondProcessIsRefusedUntilTheFirstReleases) {
    const QString name = uniqueName("pair");
    plat::SingleInstanceLock mine;

    Holder first(name, folderOf(runtime_));
    ASSERT_EQ(first.next(), QStringLiteral("held"));
    EXPECT_FALSE(mine.TryAcquire(name));
    EXPECT_FALSE(mine.held());
    first.send("release");
    ASSERT_EQ(first.next(), QStringLiteral("released"));
    // The first process is still alive here, so it is the release and not its exit that frees the
    // lock. The object that was refused before can be used for another try.
    EXPECT_TRUE(mine.TryAcquire(name));
    EXPECT_TRUE(mine.held());
    EXPECT_TRUE(QFile::exists(runtime_.file(name + QStringLiteral(".lock"))));

    Holder second(name, folderOf(runtime_));
    EXPECT_EQ(second.next(), QStringLiteral("refused"));
    mine.Release();
    EXPECT_FALSE(mine.held());
    // The second process still runs, but a refused try must leave nothing behind that blocks the
    // third.
    Holder third(name, folderOf(runtime_));
    EXPECT_EQ(third.next(), QStringLiteral("held"));
}

TEST_F(SingleInstanceTest, LockDiesWithItsProcess) {
    const QString name = uniqueName("dies");
    Holder holder(name, folderOf(runtime_));
    ASSERT_EQ(holder.next(), QStringLiteral("held"));
    plat::SingleInstanceLock mine;
    EXPECT_FALSE(mine.TryAcquire(name));
    holder.send("quit");
    // Waits for the process to be gone, since the lock may still be held while it is ending.
    ASSERT_TRUE(holder.waitExit());
    EXPECT_TRUE(mine.TryAcquire(name));
}

TEST_F(SingleInstanceTest, DifferentNamesDoNotCollide) {
    Holder holder(uniqueName("one"), folderOf(runtime_));
    ASSERT_EQ(holder.next(), QStringLiteral("held"));
    plat::SingleInstanceLock mine;
    EXPECT_TRUE(mine.TryAcquire(uniqueName("two")));
}

TEST_F(SingleInstanceTest, ReleaseAndDestructionFreeTheLock) {
    const QString name = uniqueName("local");
    plat::SingleInstanceLock other;
    {
        plat::SingleInstanceLock a;
        ASSERT_TRUE(a.TryAcquire(name));
        // A second descriptor is a second holder, even in the same process.
        EXPECT_FALSE(other.TryAcquire(name));
        a.Release();
        // A second release must do no harm, neither here nor to the holder that comes next.
        a.Release();
        EXPECT_TRUE(other.TryAcquire(name));
        other.Release();
        // Taken again without a release, so that leaving the block tests the destructor.
        ASSERT_TRUE(a.TryAcquire(name));
    }
    EXPECT_TRUE(other.TryAcquire(name));
}

TEST_F(SingleInstanceTest, UnopenableLockFileIsRefused) {
    plat::SingleInstanceLock lock;
    // The slash makes the lock file's path lead into a folder that does not exist, so the file
    // cannot be created.
    EXPECT_FALSE(lock.TryAcquire(QStringLiteral("no-such-folder/x")));
    EXPECT_FALSE(lock.held());
}

TEST_F(SingleInstanceTest, LockFolderIsTheRuntimeFolderElseAFolderOfTheUsersOwn) {
    testsupport::TempDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folderOf(temp)));
    const QString perUser = folderOf(temp) + QStringLiteral("/runtime-%1").arg(::getuid());

    EXPECT_EQ(plat::SingleInstanceLock::LockFolder(), folderOf(runtime_));
    // Three values that give no usable runtime folder follow: a missing path, a plain file and no
    // variable at all. Each must lead to the per-user folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.file(QStringLiteral("missing"))));
    EXPECT_EQ(plat::SingleInstanceLock::LockFolder(), perUser);
    QFile file(runtime_.file(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(file.fileName()));
    EXPECT_EQ(plat::SingleInstanceLock::LockFolder(), perUser);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(plat::SingleInstanceLock::LockFolder(), perUser);
    EXPECT_EQ(QFileInfo(perUser).permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);

    // A folder of that name that others may write to is not used: a lock in it could be
    // taken by anybody.
    ASSERT_EQ(::chmod(QFile::encodeName(perUser).constData(), 0777), 0);
    EXPECT_EQ(plat::SingleInstanceLock::LockFolder(), QDir::homePath());
    qputenv("TMPDIR", oldTemp);
}

} // namespace
