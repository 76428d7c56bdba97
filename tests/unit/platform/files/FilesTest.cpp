/*
 * Exercises the file helpers against a real temporary folder: program folder, existence tests,
 * folder creation, whole-file reads and writes, atomic replacement and shared appending. The
 * fixture gives each test its own folder, and its Put and Get use QFile directly, so the helpers
 * under test are not checked by themselves. Two tests change state of the whole process, the
 * program folder and the file-size limit, and put it back before they end.
 */
#include "platform/files/Files.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class FilesTest : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return dir_.file(name); }

    // The ASSERTs return from this helper only, so after a failure the test itself carries on.
    void Put(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray Get(const QString& name) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    // QDir sorts by name unless told otherwise, so the tests can compare with a list in fixed
    // order.
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    testsupport::TempDir dir_;
};

TEST(ProgramFolder, IsTheExecutablesFolderUnlessATestSetsOne) {
    const QString folder = plat::ProgramFolder();
    const QString exe = plat::ProgramFilePath();
    EXPECT_TRUE(folder.endsWith(u'/'));
    // Ties the test to its executable's name: renaming the test program means changing this and
    // the expected path below.
    EXPECT_EQ(QFileInfo(exe).fileName(), QStringLiteral("test_files"));
    EXPECT_EQ(QFileInfo(exe).absolutePath() + u'/', folder);
    EXPECT_TRUE(QFileInfo(exe).isExecutable());

    // The override replaces only the folder; the file name stays that of the running program. A
    // missing final slash is added, and one already there is not doubled.
    plat::SetProgramFolder(QStringLiteral("/srv/morvexa"));
    EXPECT_EQ(plat::ProgramFolder(), QStringLiteral("/srv/morvexa/"));
    EXPECT_EQ(plat::ProgramFilePath(), QStringLiteral("/srv/morvexa/test_files"));
    plat::SetProgramFolder(QStringLiteral("/srv/other/"));
    EXPECT_EQ(plat::ProgramFolder(), QStringLiteral("/srv/other/"));

    // A null string drops the override. Without this step later tests in the same process would
    // still see the folder set above.
    plat::SetProgramFolder(QString());
    EXPECT_EQ(plat::ProgramFolder(), folder);
    EXPECT_EQ(plat::ProgramFilePath(), exe);
}

TEST_F(FilesTest, ExistenceTellsFilesFromFolders) {
    Put("f", "x");
    EXPECT_TRUE(plat::FileExists(Path("f")));
    EXPECT_FALSE(plat::DirExists(Path("f")));
    EXPECT_TRUE(plat::DirExists(dir_.path()));
    EXPECT_FALSE(plat::FileExists(dir_.path()));
    EXPECT_FALSE(plat::FileExists(Path("missing")));
    EXPECT_FALSE(plat::DirExists(Path("missing")));
    EXPECT_FALSE(plat::FileExists(QString()));
}

TEST_F(FilesTest, CreateDirMakesOneLevelAndForceDirectoriesAll) {
    // The parent "a" is missing, so the call fails, and it must not create "a" on the way.
    EXPECT_FALSE(plat::CreateDir(Path("a/b")));
    EXPECT_FALSE(plat::DirExists(Path("a")));
    EXPECT_TRUE(plat::CreateDir(Path("a")));
    EXPECT_TRUE(plat::CreateDir(Path("a/b")));
    EXPECT_FALSE(plat::CreateDir(Path("a"))); // already there

    EXPECT_TRUE(plat::ForceDirectories(Path("x/y/z")));
    EXPECT_TRUE(plat::DirExists(Path("x/y/z")));
    // Unlike CreateDir, a folder that already exists counts as success here.
    EXPECT_TRUE(plat::ForceDirectories(Path("x/y/z")));
    Put("file", "");
    EXPECT_FALSE(plat::ForceDirectories(Path("file/sub")));
}

TEST_F(FilesTest, ReadAndWriteAllBytes) {
    // The length is given because the data starts with a zero byte: taken as a C string it would
    // be empty. Zero bytes, 0xFF and CR LF must all survive unchanged.
    const QByteArray bytes("\0\xFF\r\nabc\0", 8);
    QString error;
    ASSERT_TRUE(plat::WriteAllBytes(Path("b.bin"), bytes, &error)) << error.toStdString();
    EXPECT_EQ(plat::ReadAllBytes(Path("b.bin")), bytes);
    ASSERT_TRUE(plat::WriteAllBytes(Path("b.bin"), "short"));
    EXPECT_EQ(Get("b.bin"), QByteArray("short")); // replaced, not overwritten in place

    EXPECT_FALSE(plat::ReadAllBytes(Path("missing"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    // Cleared before each call, so that a message found afterwards can only come from that call.
    error.clear();
    EXPECT_FALSE(plat::ReadAllBytes(dir_.path(), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(plat::WriteAllBytes(Path("nofolder/x"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FilesTest, WriteFileAtomicReplacesTheFileAndLeavesNoTemporary) {
    ASSERT_TRUE(plat::WriteFileAtomic(Path("c.ini"), "first"));
    // Group read is set on purpose, so that the check below can tell whether the replacement took
    // over the old file's permissions.
    ASSERT_TRUE(
        QFile::setPermissions(Path("c.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(plat::WriteFileAtomic(Path("c.ini"), "second"));
    EXPECT_EQ(Get("c.ini"), QByteArray("second"));
    // Qt reports the rights of the current user as well as those of the owner. Here they are the
    // same, so both sets of bits are expected.
    EXPECT_EQ(QFile::permissions(Path("c.ini")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    EXPECT_EQ(Entries(), QStringList{"c.ini"});
}

// Renaming a new file over the link would turn the link into a plain file and leave real.ini old.
// The link must stay and its target get the new content.
TEST_F(FilesTest, WriteFileAtomicWritesThroughALink) {
    Put("real.ini", "old");
    ASSERT_TRUE(QFile::link(Path("real.ini"), Path("link.ini")));
    ASSERT_TRUE(plat::WriteFileAtomic(Path("link.ini"), "new"));
    EXPECT_TRUE(QFileInfo(Path("link.ini")).isSymLink());
    EXPECT_EQ(Get("real.ini"), QByteArray("new"));
}

TEST_F(FilesTest, WriteFileAtomicKeepsTheOldFileWhenTheWriteFails) {
    Put("keep.ini", "old content");
    // A file-size limit makes the write itself fail, also for root.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ ends the process by default. Ignored, it lets the write past the limit return an
    // error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since a process may raise that again up to its hard limit.
    // With 16 bytes allowed, the 4096 bytes below cannot be written whole.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    // The result is kept and checked only after the limit and the signal handler are restored, as
    // both apply to the whole process.
    const bool written = plat::WriteFileAtomic(Path("keep.ini"), QByteArray(4096, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Get("keep.ini"), QByteArray("old content"));
    EXPECT_EQ(Entries(), QStringList{"keep.ini"});
}

TEST_F(FilesTest, WriteFileAtomicFailsWithoutHarmWhereNoFileCanBe) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    Put("folder/inside", "x");
    QString error;
    // The target is a folder with a file in it, which must neither be replaced nor lose its
    // content.
    EXPECT_FALSE(plat::WriteFileAtomic(Path("folder"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Get("folder/inside"), QByteArray("x"));
    Put("plain", "p");
    // Here the parent of the target is a plain file, so there is no folder to write in.
    EXPECT_FALSE(plat::WriteFileAtomic(Path("plain/child"), "x"));
    EXPECT_EQ(Entries(), (QStringList{"folder", "plain"}));
}

TEST_F(FilesTest, SharedFileAppendsAtTheEndAfterAnotherWriter) {
    plat::SharedFile log;
    QString error;
    ASSERT_TRUE(log.Open(Path("log.txt"), &error)) << error.toStdString();
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(log.path(), Path("log.txt"));
    ASSERT_TRUE(log.Append("one\r\n"));

    const int other = ::open(QFile::encodeName(Path("log.txt")).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::write(other, "other\r\n", 7), 7);
    ::close(other);

    ASSERT_TRUE(log.Append("two\r\n"));
    EXPECT_EQ(Get("log.txt"), QByteArray("one\r\nother\r\ntwo\r\n"));

    // A second open of an existing file keeps what is there.
    plat::SharedFile again;
    ASSERT_TRUE(again.Open(Path("log.txt")));
    ASSERT_TRUE(again.Append("three\r\n"));
    EXPECT_EQ(Get("log.txt"), QByteArray("one\r\nother\r\ntwo\r\nthree\r\n"));

    log.Close();
    EXPECT_FALSE(log.IsOpen());
    // After Close an append reports failure; it does not open the file again.
    EXPECT_FALSE(log.Append("x"));
}

TEST_F(FilesTest, SharedFileOpenFailsWithAReason) {
    plat::SharedFile file;
    QString error;
    EXPECT_FALSE(file.Open(Path("nofolder/log.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(dir_.path()));
}

} // namespace
