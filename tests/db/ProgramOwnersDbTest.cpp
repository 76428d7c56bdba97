// The composition's SQL script engine on its database connection: scripts, the native
// command's SQL file and the chat call on the one chat client.
#include "tests/support/FakeChatServer.h"
#include "tests/support/core/OwnersFixture.h"
#include "tests/support/core/OwnersProbe.h"
#include "tests/support/core/ReviewSetup.h"
#include "tests/support/core/TestDatabase.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

TEST(ProgramOwnersDb, TheSqlEngineRunsOnTheConnectionAndSharesTheChatClient) {
    testsupport::FakeChatServer service;
    service.AnswerAlways(testsupport::ChatReply::Content(QStringLiteral("答え")));
    const auto db = testsupport::ReadTestDatabaseSettings();
    ASSERT_TRUE(db);
    testsupport::OwnersFixture f;
    const QString key = f.protectedSetting(testsupport::kLeakMarkKey);
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n" + testsupport::DatabaseSection(*db) +
                                  testsupport::ChatSection(service, key, 5000));
    f.dir.write("prompt1.txt", "p");
    ProgramOwners* owners = f.build();
    ASSERT_TRUE(OwnersProbe::SQLConnection(*owners).IsOpen());
    EXPECT_EQ(OwnersProbe::sql(*owners).ExecuteSQL(
                  QStringLiteral("select 'v1' as tok_sqlwire, 'echo' as `cmd_Memo3->Text`")),
              0);
    EXPECT_EQ(OwnersProbe::tokens(*owners).GetToken(QStringLiteral("tok_sqlwire")), QStringLiteral("v1"));
    // A page's native command runs an SQL file through the same engine.
    f.dir.write("include/native.sql", "select 'v2' as tok_native");
    EXPECT_FALSE(
        OwnersProbe::natives(*owners).ExecuteNative(QStringLiteral("execSQLFile=native.sql")).has_value());
    EXPECT_EQ(OwnersProbe::tokens(*owners).GetToken(QStringLiteral("tok_native")), QStringLiteral("v2"));
    EXPECT_EQ(f.window->Memo1Lines->Text(), QStringLiteral("echo"));
    // The script's chat call goes out on the one client: its headers are set once.
    EXPECT_EQ(OwnersProbe::chat(*owners).FChatHeadersSet, 0);
    EXPECT_EQ(OwnersProbe::sql(*owners).ExecuteSQL(QStringLiteral("select 'question' as cmd_ChatGPT")), 0);
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(OwnersProbe::chat(*owners).FChatHeadersSet, 1);
    EXPECT_FALSE(f.logText().contains(testsupport::kLeakMarkKey));
}
