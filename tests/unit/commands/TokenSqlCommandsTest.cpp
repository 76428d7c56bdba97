// The token command and SQL script files (on a stand-in SQL engine).
#include "tests/unit/commands/CommandFixture.h"

#include <QTimer>

using TokenCommands = CommandFixture;
using SqlFileCommands = CommandFixture;

TEST_F(TokenCommands, EachTokPairIsStoredWithItsNamesFirstValue) {
    const struct {
        QStringList before;
        const char* text;
        QStringList after;
    } cases[] = {
        {{}, "SetToken=1&tok_a=x&other=y", {"tok_a=x"}},
        {{}, "tok_a=x&SetToken=1", {"tok_a=x"}},
        {{}, "SetToken=1&tok_a=x&tok_A=y", {"tok_A=x"}},
        {{"tok_a=old"}, "SetToken=1&TOK_a=&tok_a=new", {}},
        {{"tok_a=old", "tok_b=1"}, "SetToken=1&tok_a=", {"tok_b=1"}},
        {{}, "SetToken=1&tok_a=", {"tok_a="}},
        {{}, "SetToken=1&tok_a=b=c&my_tok_x=5&TOK_X=5", {"tok_a=b=c", "my_tok_x=5"}},
        {{}, "SetToken=1&tok_a=x|y<br>", {"tok_a=x|y<br>"}},
        {{}, "SetToken=1&tok_a=日本語", {"tok_a=日本語"}},
        {{}, "SetToken=2&tok_a=x", {}},
        {{}, "settoken=1&tok_value=z", {"tok_value=z"}},
        {{}, "SaveLog1=x&SetToken=1&tok_a=y", {}},
        {{}, "SetToken=1&execSQLFile=a.sql", {}},
    };
    for (const auto& c : cases) {
        *tokenList.FTokens = c.before;
        EXPECT_EQ(run(QString::fromUtf8(c.text)), std::nullopt) << c.text;
        EXPECT_EQ(*tokenList.FTokens, c.after) << c.text;
    }
    EXPECT_TRUE(sqlScripts.isEmpty());
}

TEST_F(TokenCommands, TheLogHoldsEveryPairAndOtherWorkRunsBeforeEachLine) {
    // Stays at -1 if the command never lets waiting work run; a 0 then means that no token had
    // been stored yet.
    int ranBefore = -1;
    QTimer::singleShot(0, [&] { ranBefore = static_cast<int>(tokenList.FTokens->size()); });
    run("SetToken=1&tok_a=x&other=y");
    // The log lists every pair, also "SetToken=1" and "other=y" which are not stored, and ends
    // each with CR LF.
    EXPECT_EQ(commandLog(), QStringList({"ExecuteNative - SetToken=SetToken=1\r\ntok_a=x\r\nother=y\r\n"}));
    EXPECT_EQ(ranBefore, 0); // before the first line
    // A text that does not select the command ends in the echo.
    run("SetToken=2&tok_a=x");
    EXPECT_TRUE(memo.toPlainText().endsWith("\nSetToken=2&tok_a=x"));
}

TEST_F(SqlFileCommands, TheIncludeFolderComesFirstThenTheProgramFolder) {
    // The same name holds different text in the two folders, so the script shows which file was
    // read.
    dir.write("include/a.sql", "select 1;");
    dir.write("a.sql", "select 2;");
    dir.write("b.sql", "select 3;");
    dir.write("include/sub/c.sql", "select 4;");
    run("execSQLFile=a.sql");
    run("execSQLFile=b.sql");
    // The backslash is taken as a folder separator.
    run("execSQLFile=sub\\c.sql");
    // A missing file and a folder name are no failure: each hands the engine an empty script and
    // leaves the memo alone.
    run("execSQLFile=missing.sql");
    run("execSQLFile=sub");
    EXPECT_EQ(sqlScripts, QStringList({"select 1;\r\n", "select 3;\r\n", "select 4;\r\n", "", ""}));
    EXPECT_EQ(commandLog(), QStringList({"ExecuteNative - execSQLFile=sub"}));
    EXPECT_EQ(memo.toPlainText(), "Memo1");
}

TEST_F(SqlFileCommands, TheFileIsDecodedByItsMarkAndEveryLineEndsWithCrLf) {
    // The UTF-8 mark must not reach the engine as part of the script.
    dir.write("include/bom.sql", "\xEF\xBB\xBFselect '日本語';\nselect 2;");
    // A lone CR ends a line as well, so two of them leave an empty line in between.
    dir.write("include/plain.sql", "select '日本語';\r\rx");
    // The length is given because UTF-16 text holds zero bytes, at which a plain literal would be
    // cut off.
    dir.write("include/le.sql", QByteArray("\xFF\xFE", 2) + QByteArray("s\0\xE5\x65\n\0", 6));
    dir.write("include/be.sql", QByteArray("\xFE\xFF", 2) + QByteArray("\0s\x65\xE5", 4));
    for (const char* name : {"bom.sql", "plain.sql", "le.sql", "be.sql"})
        run(QStringLiteral("execSQLFile=") + QString::fromLatin1(name));
    // The last line of each script gets its CR LF although the file has none there.
    EXPECT_EQ(sqlScripts, QStringList({"select '日本語';\r\nselect 2;\r\n", "select '日本語';\r\n\r\nx\r\n",
                                       "s日\r\n", "s日\r\n"}));
}

TEST_F(SqlFileCommands, NoEngineIsAFailure) {
    NativeCommandOwners o = owners();
    // An empty function means that there is no engine. The test writes no a.sql either, and the
    // reason still names the engine.
    o.executeSql = nullptr;
    NativeCommandInterpreter withoutSql(o);
    EXPECT_EQ(withoutSql.ExecuteNative("execSQLFile=a.sql"), "the SQL script engine is not available");
    EXPECT_TRUE(MemoShowsErr(memo));
}

TEST_F(SqlFileCommands, AScriptTheEngineEndsWithAFailureFailsTheCommand) {
    dir.write("include/bad.sql", "insert into no_such_table values (1)");
    NativeCommandOwners o = owners();
    // Any script ends with 1 here. The command takes that as a failure, while the fixture's own
    // engine reports success with 0.
    o.executeSql = [](const QString&) { return 1; };
    NativeCommandInterpreter failing(o);
    EXPECT_EQ(failing.ExecuteNative("execSQLFile=bad.sql"), "the SQL script failed (see the log)");
    EXPECT_TRUE(MemoShowsErr(memo));
}

// Unlike execSQLFile, the fallback drops the engine's result: a 1 gives neither a reason nor
// "err", and the echo is written as usual.
TEST_F(SqlFileCommands, TheFallbacksRunIgnoresTheEnginesResultAndEchoes) {
    // The engine without a connection logs its error and ends with a failure.
    NativeCommandOwners o = owners();
    o.executeSql = [this](const QString& script) {
        sqlScripts << script;
        return 1;
    };
    NativeCommandInterpreter failing(o);
    EXPECT_EQ(failing.ExecuteNative("cmd=execSQL"), std::nullopt);
    // The engine must have been called, otherwise its ignored result would prove nothing.
    EXPECT_EQ(sqlScripts, QStringList{QString()});
    EXPECT_FALSE(MemoShowsErr(memo));
    EXPECT_TRUE(memo.toPlainText().endsWith("\ncmd=execSQL")) << memo.toPlainText().toStdString();
    ASSERT_FALSE(log.isEmpty());
    // The echo is the last line in the log, so no error line follows it.
    EXPECT_TRUE(log.last().endsWith(" cmd=execSQL")) << log.last().toStdString();
}
