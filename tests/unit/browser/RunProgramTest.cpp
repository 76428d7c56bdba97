// Starting programs and opening documents: the program's arguments, its working folder and the
// search for it, with small shell scripts standing in for programs and for the desktop's opener.
#include "ActionFixture.h"

#include "browser/Programs.h"
#include "platform/text/Exception.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <optional>
#include <string>

using actiontest::ActionTest;
using testsupport::TempDir;

namespace {

// A script that writes its working folder and its arguments, one per line in brackets, to
// report; the file appears whole once the script is done.
void WriteReportingScript(const QString& path, const QString& report) {
    // Lets a script be placed in a folder that does not exist yet, such as bin.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The output goes to a .tmp file that is then renamed, so a waiting reader cannot see half a
    // report. printf takes each argument as data, so backslashes and dollar signs come out
    // unchanged. The report's path stands in single quotes and must not contain one.
    file.write(("#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" + report +
                ".tmp' && mv '" + report + ".tmp' '" + report + "'\n")
                   .toUtf8());
    // Closed before anything runs it, since Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

std::optional<QString> WaitForReport(const QString& report) {
    if (!testsupport::PumpUntil([&] { return QFile::exists(report); }, 10000))
        return std::nullopt;
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

QString Canonical(const QString& folder) {
    // The scripts print their folder with pwd -P, which resolves symbolic links; the expected
    // folder needs the same treatment in case the temporary folder lies behind one.
    return QDir(folder).canonicalPath();
}

// PATH with a folder in front for the test's lifetime.
class PathInFront {
  public:
    // The old value is saved before the body changes the variable, and the destructor puts it
    // back.
    explicit PathInFront(const QString& folder) : old_(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(folder) + ':' + old_);
    }
    ~PathInFront() { qputenv("PATH", old_); }

  private:
    QByteArray old_;
};

} // namespace

TEST_F(ActionTest, AProgramStartsWithItsArgumentsInItsOwnFolder) {
    const QString report = f.dir.file("report.txt");
    WriteReportingScript(f.dir.file("prog.sh"), report);
    WriteReportingScript(f.dir.file("bin/tool.sh"), report);
    QString backslashed = f.dir.file("bin/tool.sh");
    backslashed.replace(u'/', u'\\');
    // The arguments follow quoting rules, not a shell's: a doubled quote inside quotes gives one
    // quote, an empty pair gives an empty argument, and $HOME;x stays as written. In the last row
    // a backslash before a quote gives a plain quote.
    const struct {
        QString exe;
        QString args;
        QString folder;
        QString argv;
    } cases[] = {
        // A bare name is looked for in the program folder.
        {"prog.sh", R"(one "two words" "say ""hi""" "" $HOME;x)", f.dir.path(),
         "[one]\n[two words]\n[say \"hi\"]\n[]\n[$HOME;x]\n"},
        {f.dir.file("bin/tool.sh"), "", f.dir.file("bin"), ""},
        {backslashed, R"(a\"b)", f.dir.file("bin"), "[a\"b]\n"},
    };
    for (const auto& c : cases) {
        // All rows share one report, and one left from the row before would end the wait at once.
        QFile::remove(report);
        // True says that the program was started, not that it has finished, so the outcome is read
        // from the report.
        ASSERT_TRUE(RunProgram(c.exe, c.args, actiontest::ProgramFolderOf(f))) << c.exe.toStdString();
        const auto text = WaitForReport(report);
        ASSERT_TRUE(text) << c.exe.toStdString();
        EXPECT_EQ(*text, Canonical(c.folder) + "\n" + c.argv) << c.exe.toStdString();
    }
}

TEST_F(ActionTest, AProgramThatIsNotThereIsLookedForOnThePath) {
    TempDir elsewhere;
    const QString report = f.dir.file("report.txt");
    WriteReportingScript(elsewhere.file("onpath-tool"), report);
    const PathInFront path(elsewhere.path());
    ASSERT_TRUE(RunProgram("onpath-tool", "x", actiontest::ProgramFolderOf(f)));
    const auto text = WaitForReport(report);
    ASSERT_TRUE(text);
    // The working folder is the one where the tool was found, not the program folder.
    EXPECT_EQ(*text, Canonical(elsewhere.path()) + "\n[x]\n");

    // A path whose file is missing still finds the name on the path.
    QFile::remove(report);
    // The folder in the path is dropped, and onpath-tool alone is searched for.
    ASSERT_TRUE(RunProgram(f.dir.file("nothere/onpath-tool"), "", actiontest::ProgramFolderOf(f)));
    EXPECT_TRUE(WaitForReport(report));
}

TEST_F(ActionTest, ADocumentOrAFolderOpensWithTheDesktopOpener) {
    TempDir fakeBin;
    const QString report = f.dir.file("opened.txt");
    WriteReportingScript(fakeBin.file("xdg-open"), report);
    const PathInFront path(fakeBin.path());
    f.dir.write("notes.txt", "n");
    // A bare document name is opened by its full path in the program folder, and an empty name
    // opens that folder itself.
    const struct {
        QString exe;
        QString opened;
    } cases[] = {{"notes.txt", f.dir.file("notes.txt")}, {"", f.dir.path()}};
    for (const auto& c : cases) {
        QFile::remove(report);
        ASSERT_TRUE(RunProgram(c.exe, "ignored args", actiontest::ProgramFolderOf(f))) << c.exe.toStdString();
        const auto text = WaitForReport(report);
        ASSERT_TRUE(text) << c.exe.toStdString();
        // The first line, the opener's working folder, is left out of the comparison. What remains
        // must be a single argument, which shows that the given arguments were not passed on.
        EXPECT_EQ(text->section(u'\n', 1), "[" + c.opened + "]\n") << c.exe.toStdString();
    }
}

TEST_F(ActionTest, AMissingProgramIsFalseAndABadNameRaises) {
    EXPECT_FALSE(RunProgram("no-such-program-anywhere-7f3a", "", actiontest::ProgramFolderOf(f)));
    EXPECT_FALSE(RunProgram(f.dir.file("missing/no-such-program-anywhere-7f3a"), "a b",
                            actiontest::ProgramFolderOf(f)));
    // A name with a character that is not allowed raises before any search, so callers can tell it
    // from a program that was not found.
    EXPECT_THROW(RunProgram("bad|name", "", actiontest::ProgramFolderOf(f)), plat::Exception);
    EXPECT_THROW(RunProgram(f.dir.file("a<b"), "", actiontest::ProgramFolderOf(f)), plat::Exception);
}
