// SQL script files that page scripts name, run by the SQL script engine on the test server.
#include "commands/NativeCommandInterpreter.h"
#include "platform/ui/QueuedMemo.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/support/scripts/SqlEngineFixture.h"

#include <QDir>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs script files through NativeCommandInterpreter wired to the real SQL engine, so a command
// passes from its text through the folder check and the token substitution to the test server.
// SetUp connects the two with callbacks and creates table t, which Values() reads back to show
// which pieces ran. The interpreter's own log goes to log, the engine's to host.log, and a command
// returns nullopt on success or the error text.
class ExecSqlFile : public testsupport::SqlEngineFixture {
  protected:
    void SetUp() override {
        SqlEngineFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would use a database that is not ready.
        if (HasFatalFailure())
            return;
        testsupport::EnsureQtApplication();
        // A temporary table is visible only to the connection that created it, so the engine's
        // inserts must go through the same connection as db for Values() to find them.
        db.Execute("CREATE TEMPORARY TABLE t (id INT, v VARCHAR(200))");
        QDir().mkpath(dir.file("include"));
        memo = std::make_unique<QPlainTextEdit>();
        NativeCommandOwners owners;
        memoLines = new plat::QueuedMemo(memo.get());
        owners.memo = memoLines;
        owners.tokens = &tokens;
        owners.executeSql = [this](const QString& script) { return engine.ExecuteSQL(script); };
        owners.folders = ProgramFoldersOf(dir.path());
        owners.writeLogLine = [this](const QString& line) { log << line; };
        interpreter = std::make_unique<NativeCommandInterpreter>(owners);
    }
    QStringList Values() {
        QStringList out;
        plat::MySqlResult r = db.Query("SELECT v FROM t ORDER BY id");
        while (r.Next())
            out << r.Value(0);
        return out;
    }

    testsupport::TempDir dir;
    std::unique_ptr<QPlainTextEdit> memo;
    plat::QueuedMemo* memoLines = nullptr; // a child of memo
    QStringList log;
    // Declared after memo, and so destroyed before it: the memo lines the interpreter was given
    // are still there while it goes away.
    std::unique_ptr<NativeCommandInterpreter> interpreter;
};

} // namespace

TEST_F(ExecSqlFile, TheIncludeFolderFileRunsWithItsTokensAndItsRowsBecomeTokens) {
    tokens.SetToken("tok_name", "O'Brien");
    // Begins with a byte order mark that must not reach the server. The apostrophe in O'Brien has
    // to be escaped when the token is filled in, or the literal would end after the O. The last
    // piece's column alias names the token its row sets.
    dir.write("include/fill.sql", "\xEF\xBB\xBFINSERT INTO t VALUES (1, '<#tok_name>')\n"
                                  "/*------------------------------*/\n"
                                  "INSERT INTO t VALUES (2, '日本語')\n"
                                  "/*------------------------------*/\n"
                                  "SELECT v AS tok_second FROM t WHERE id = 2");
    // Same name in both folders: if this copy ran, Values() would hold its row 9.
    dir.write("fill.sql", "INSERT INTO t VALUES (9, 'program folder')");
    EXPECT_EQ(interpreter->ExecuteNative("execSQLFile=fill.sql"), std::nullopt);
    EXPECT_EQ(Values(), QStringList({"O'Brien", "日本語"}));
    EXPECT_EQ(tokens.GetToken("tok_second"), "日本語");
    EXPECT_EQ(log.mid(2), QStringList({"ExecuteNative - execSQLFile=fill.sql"}));
    EXPECT_EQ(host.log.first(), "MySQL1->ExecuteSQL:Start");

    // Only in the program folder: that one runs.
    dir.write("other.sql", "INSERT INTO t VALUES (3, 'program folder')");
    EXPECT_EQ(interpreter->ExecuteNative("execSQLFile=other.sql"), std::nullopt);
    EXPECT_EQ(Values().last(), "program folder");
}

TEST_F(ExecSqlFile, ANameOutsideTheFoldersRunsNothing) {
    testsupport::TempDir outside;
    outside.write("drop.sql", "INSERT INTO t VALUES (1, 'outside')");
    // Leads out of the program folder by parent steps; the absolute path is tried after it.
    const QString relative = QDir(dir.path()).relativeFilePath(outside.file("drop.sql"));
    EXPECT_EQ(interpreter->ExecuteNative("execSQLFile=" + relative), "path not allowed: " + relative);
    EXPECT_EQ(interpreter->ExecuteNative("execSQLFile=" + outside.file("drop.sql")),
              "path not allowed: " + outside.file("drop.sql"));
    EXPECT_TRUE(Values().isEmpty());
    EXPECT_EQ(memo->toPlainText(), "err\n\n");
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(ExecSqlFile, AFailingPieceEndsTheScriptAndFailsTheCommand) {
    // The first piece's row stays, the second fails, and the third must not run, so Values() holds
    // only a.
    dir.write("include/bad.sql",
              "INSERT INTO t VALUES (1, 'a')\n/*------------------------------*/\nNOT SQL\n"
              "/*------------------------------*/\nINSERT INTO t VALUES (2, 'b')");
    // Earlier text in the memo shows that the error replaces it and is not appended.
    memo->setPlainText("Memo1");
    // The engine logs the failure and ends the script; the page is told the command failed.
    EXPECT_EQ(interpreter->ExecuteNative("execSQLFile=bad.sql"),
              QString("the SQL script failed (see the log)"));
    EXPECT_EQ(Values(), QStringList({"a"}));
    EXPECT_EQ(host.log.filter("MySQL1->ExecuteSQL:Error ").size(), 1) << host.log.join('\n').toStdString();
    EXPECT_EQ(memo->toPlainText(), "err\n\n");
}
