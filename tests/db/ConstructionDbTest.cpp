// The main window opens its database when a host is configured, and survives one
// that cannot be reached.
#include "core/Globals.h"
#include "tests/support/core/FormFixture.h"
#include "tests/support/core/OwnersProbe.h"
#include "tests/support/core/TestDatabase.h"
#include "tests/support/core/WindowProbe.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using testsupport::FormFixture;

// Builds the main window from a config.ini written beforehand and checks what its construction did
// with the database section. One test points it at the configured test server and expects an open
// connection, the other at an address that refuses, where the failure must stay in the log and the
// rest of the window must still be set up.
TEST(ConstructionDb, OpensTheConfiguredDatabase) {
    const auto db = testsupport::ReadTestDatabaseSettings();
    ASSERT_TRUE(db);
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nUserAgent=\r\n" + testsupport::DatabaseSection(*db));
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build();
    EXPECT_TRUE(OwnersProbe::SQLConnection(WindowProbe::owners(*form)).IsOpen());
    EXPECT_EQ(OwnersProbe::SQLConnection(WindowProbe::owners(*form)).Param("User_Name"), db->user);
    EXPECT_EQ(WindowProbe::promptText(*form), "p");
}

TEST(ConstructionDb, AnUnreachableServerIsLoggedAndTheRestRuns) {
    FormFixture f;
    // The port follows the host after a colon; port 1 on loopback normally has no listener, so the
    // connect is refused quickly.
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n[database]\r\nHostName=127.0.0.1:1\r\n"
                              "Database=x\r\nUserName=u\r\nPassword=secret-db-pass\r\n");
    f.dir.write("prompt1.txt", "after the database");
    TForm1* form = f.build();
    EXPECT_FALSE(OwnersProbe::SQLConnection(WindowProbe::owners(*form)).IsOpen());
    EXPECT_TRUE(f.logText().contains("TForm1 - Error ")) << f.logText().toStdString();
    EXPECT_FALSE(f.logText().contains("secret-db-pass"));
    // The prompt text and the HTTP binding show that construction went on past the failed connect.
    EXPECT_EQ(WindowProbe::promptText(*form), "after the database");
    EXPECT_EQ(WindowProbe::httpServer(*form).bindings.size(), 1);
}
