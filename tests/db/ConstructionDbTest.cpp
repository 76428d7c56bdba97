// The main window opens its database when a host is configured, and survives one
// that cannot be reached.
#include "core/Globals.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/core/FormFixture.h"
#include "tests/support/core/ReviewSetup.h"
#include "tests/support/core/TestDatabase.h"
#include "tests/support/core/WindowProbe.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using testsupport::FormFixture;

TEST(ConstructionDb, OpensTheConfiguredDatabase) {
    const auto db = testsupport::ReadTestDatabaseSettings();
    ASSERT_TRUE(db);
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nUserAgent=\r\n" + testsupport::DatabaseSection(*db));
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build();
    EXPECT_TRUE(WindowProbe::owners(*form).SQLConnection.IsOpen());
    EXPECT_EQ(WindowProbe::owners(*form).SQLConnection.Param("User_Name"), db->user);
    EXPECT_EQ(WindowProbe::promptText(*form), "p");
}

TEST(ConstructionDb, AnUnreachableServerIsLoggedAndTheRestRuns) {
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n[database]\r\nHostName=127.0.0.1:1\r\n"
                              "Database=x\r\nUserName=u\r\nPassword=secret-db-pass\r\n");
    f.dir.write("prompt1.txt", "after the database");
    TForm1* form = f.build();
    EXPECT_FALSE(WindowProbe::owners(*form).SQLConnection.IsOpen());
    EXPECT_TRUE(f.logText().contains("TForm1 - Error ")) << f.logText().toStdString();
    EXPECT_FALSE(f.logText().contains("secret-db-pass"));
    EXPECT_EQ(WindowProbe::promptText(*form), "after the database");
    EXPECT_EQ(WindowProbe::httpServer(*form).bindings.size(), 1);
}

TEST(ConstructionDb, TheWindowsSqlEngineRunsOnItsConnectionAndSharesTheChatClient) {
    testsupport::FakeChatServer service;
    service.AnswerAlways(testsupport::ChatReply::Content(QStringLiteral("答え")));
    const auto db = testsupport::ReadTestDatabaseSettings();
    ASSERT_TRUE(db);
    FormFixture f;
    const QString key = f.protectedSetting(testsupport::kLeakMarkKey);
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n" + testsupport::DatabaseSection(*db) +
                                  testsupport::ChatSection(service, key, 5000));
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build();
    ASSERT_TRUE(WindowProbe::owners(*form).SQLConnection.IsOpen());
    EXPECT_EQ(WindowProbe::owners(*form).sql.ExecuteSQL(
                  QStringLiteral("select 'v1' as tok_sqlwire, 'echo' as `cmd_Memo3->Text`")),
              0);
    EXPECT_EQ(WindowProbe::owners(*form).tokens.GetToken(QStringLiteral("tok_sqlwire")),
              QStringLiteral("v1"));
    // A page's native command runs an SQL file through the same engine.
    f.dir.write("include/native.sql", "select 'v2' as tok_native");
    EXPECT_FALSE(WindowProbe::owners(*form)
                     .natives.ExecuteNative(QStringLiteral("execSQLFile=native.sql"))
                     .has_value());
    EXPECT_EQ(WindowProbe::owners(*form).tokens.GetToken(QStringLiteral("tok_native")), QStringLiteral("v2"));
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("echo"));
    // The script's chat call goes out on the window's one client: its headers are set once.
    EXPECT_EQ(WindowProbe::owners(*form).chat.FChatHeadersSet, 0);
    EXPECT_EQ(WindowProbe::owners(*form).sql.ExecuteSQL(QStringLiteral("select 'question' as cmd_ChatGPT")),
              0);
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(WindowProbe::owners(*form).chat.FChatHeadersSet, 1);
    EXPECT_FALSE(f.logText().contains(testsupport::kLeakMarkKey));
}
