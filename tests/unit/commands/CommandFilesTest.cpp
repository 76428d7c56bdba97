// The files that LoadFromFile1 and execSQLFile may read: only regular files inside their folders.
#include "tests/unit/commands/CommandFixture.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using CommandFiles = CommandFixture;

TEST_F(CommandFiles, LoadFromFile1ReadsOnlyRegularFilesOfTheFormatFolder) {
    dir.write("format/a.txt", "x");
    dir.write("format/sub/b.txt", "y");
    QDir().mkpath(dir.file("format/folder"));
    // Opening a FIFO that has no writer blocks a plain reader, so a missing check for regular
    // files would hang the test here rather than fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("format/fifo")).constData(), 0600), 0);
    dir.write("outside.txt", "secret");
    // Links are judged by their target: this one leads out of the folder and is refused, the next
    // stays inside and is accepted.
    ASSERT_TRUE(QFile::link(dir.file("outside.txt"), dir.file("format/out-link")));
    ASSERT_TRUE(QFile::link(dir.file("format/a.txt"), dir.file("format/in-link")));
    // A missing file and a folder give no failure, just like a readable file. Backslashes count as
    // separators, so sub\b.txt is accepted and ..\outside.txt is refused. The path
    // sub/../../outside.txt starts inside the folder but ends outside it.
    const struct {
        const char* name;
        const char* reason; // empty: no failure
    } cases[] = {
        {"a.txt", ""},
        {"sub\\b.txt", ""},
        {"sub/b.txt", ""},
        {"missing.txt", ""},
        {"folder", ""},
        {"in-link", ""},
        {"fifo", "Cannot open file \"fifo\". not a regular file"}, // and never blocks
        {"out-link", "path not allowed: out-link"},
        {"../outside.txt", "path not allowed: ../outside.txt"},
        {"..\\outside.txt", "path not allowed: ..\\outside.txt"},
        {"sub/../../outside.txt", "path not allowed: sub/../../outside.txt"},
        {"/etc/passwd", "path not allowed: /etc/passwd"},
        {"\\etc\\passwd", "path not allowed: \\etc\\passwd"},
    };
    for (const auto& c : cases) {
        // A failure writes its text into the memo, so each round starts from a known content.
        memo.setPlainText("Memo1");
        const auto result = run(QStringLiteral("LoadFromFile1=") + QString::fromUtf8(c.name));
        if (!*c.reason) {
            // nullopt means that the command reported no failure; the memo must then be untouched.
            EXPECT_EQ(result, std::nullopt) << c.name;
            EXPECT_EQ(memo.toPlainText(), "Memo1") << c.name;
        } else {
            EXPECT_EQ(result, QString::fromUtf8(c.reason)) << c.name;
            EXPECT_TRUE(MemoShowsErr(memo)) << c.name;
        }
        // The log holds just this round's command, with the name as given, whether or not the file
        // was accepted.
        EXPECT_EQ(commandLog(), QStringList({QStringLiteral("ExecuteNative - LoadFromFile1=") +
                                             QString::fromUtf8(c.name)}));
    }
}

TEST_F(CommandFiles, AMissingFormatFolderHoldsNoFile) {
    QDir(dir.file("format")).removeRecursively();
    // A missing folder is treated like a missing file, not as a path that is not allowed.
    EXPECT_EQ(run("LoadFromFile1=a.txt"), std::nullopt);
}

TEST_F(CommandFiles, AnUnreadableFileFails) {
    // Permission bits do not stop root from reading, so the expected failure could not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    dir.write("format/locked.txt", "x");
    ::chmod(QFile::encodeName(dir.file("format/locked.txt")).constData(), 0);
    EXPECT_EQ(run("LoadFromFile1=locked.txt"), "Cannot open file \"locked.txt\". Permission denied");
    EXPECT_TRUE(MemoShowsErr(memo));
}

TEST_F(CommandFiles, ExecSqlFileRunsOnlyFilesInsideTheIncludeOrProgramFolder) {
    testsupport::TempDir elsewhere;
    // The target exists and could be read, so the link below is refused for where it leads, not
    // for being broken.
    elsewhere.write("x.sql", "drop table t;");
    dir.write("include/ok.sql", "select 1;");
    ASSERT_TRUE(QFile::link(elsewhere.file("x.sql"), dir.file("include/link.sql")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("include/fifo.sql")).constData(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"../x.sql", "path not allowed: ../x.sql"},
        {"include/../../x.sql", "path not allowed: include/../../x.sql"},
        {"/etc/passwd", "path not allowed: /etc/passwd"},
        {"link.sql", "path not allowed: link.sql"},
        {"fifo.sql", "Cannot open file \"fifo.sql\". not a regular file"},
    };
    for (const auto& c : cases) {
        memo.setPlainText("Memo1");
        EXPECT_EQ(run(QStringLiteral("execSQLFile=") + QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.reason))
            << c.name;
        EXPECT_TRUE(MemoShowsErr(memo)) << c.name;
    }
    // Checked after all refused names: none of them may have handed a script on, even if its
    // failure was reported correctly.
    EXPECT_TRUE(sqlScripts.isEmpty());
    // A name that is allowed still runs, from either folder.
    run("execSQLFile=include/ok.sql");
    // Both names reach the same file, the first from the program folder and this one from the
    // include folder. The file has no line end, yet the script arrives with \r\n after its only
    // line.
    run("execSQLFile=ok.sql");
    EXPECT_EQ(sqlScripts, QStringList({"select 1;\r\n", "select 1;\r\n"}));
}
