// The composition built without any widget: each owner is handed its settings, and what the
// owners would show on the window's widgets goes nowhere without failing.
#include "shell/ProgramOwners.h"
#include "core/Log.h"
#include "platform/json/Json.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/PaintProbe.h"
#include "tests/support/core/OwnersFixture.h"
#include "tests/support/core/OwnersProbe.h"

#include <gtest/gtest.h>

TEST(ProgramOwners, EachOwnerIsHandedItsOwnSettings) {
    testsupport::ProgramFolderFixture f;
    testsupport::TestWindow side;
    ProgramSettings settings;
    settings.chromeExe = "/opt/browser";
    settings.profileDir = "/tmp/profile";
    settings.cdpPort = 4321;
    settings.showBrowserWindow = 2;
    settings.timeout = 7000;
    settings.defaultSleep = 30;
    settings.quit = 1;
    settings.loadEndJS = "end.js";
    settings.bridgeOrigins = "https://trusted.example";
    const ProgramFolders folders = ProgramFoldersOf(f.dir.path());
    ProgramOwners owners(ProgramHosts{side, side.reviewWindow, side.sqlHost}, folders, settings,
                         ChatSettings());
    EXPECT_EQ(OwnersProbe::browser(owners).FChromeExe, "/opt/browser");
    EXPECT_EQ(OwnersProbe::browser(owners).FProfileDir, "/tmp/profile");
    EXPECT_EQ(OwnersProbe::browser(owners).FCdpPort, 4321);
    EXPECT_EQ(OwnersProbe::browser(owners).FShowBrowserWindow, 2);
    EXPECT_EQ(OwnersProbe::steps(owners).FTimeout, 7000);
    EXPECT_EQ(OwnersProbe::steps(owners).FDefaultSleep, 30);
    EXPECT_EQ(OwnersProbe::steps(owners).FQuit, 1);
    EXPECT_EQ(OwnersProbe::page(owners).LoadEndJS(), "end.js");
    EXPECT_TRUE(OwnersProbe::frames(owners).origins().IsTrustedOrigin("https://trusted.example"));
    EXPECT_FALSE(OwnersProbe::frames(owners).origins().IsTrustedOrigin("https://other.example"));
    EXPECT_EQ(OwnersProbe::natives(owners).owners.folders.include, folders.include);
    // The owners keep folders of their own: the value they were made from may go.
    EXPECT_EQ(&OwnersProbe::bridge(owners).owners.folders, &OwnersProbe::folders(owners));
}

TEST(ProgramOwners, WithoutWidgetsTheOwnersStillRun) {
    testsupport::ProgramFolderFixture f;
    testsupport::TestWindow side;
    ProgramOwners owners(ProgramHosts{side, side.reviewWindow, side.sqlHost}, ProgramFoldersOf(f.dir.path()),
                         ProgramSettings(), ChatSettings());
    side.owners = &owners;
    owners.LoadTokenFile();
    // The echo of a command and its failure have no memo to go to.
    EXPECT_EQ(OwnersProbe::natives(owners).ExecuteNative("some text"), std::nullopt);
    EXPECT_TRUE(OwnersProbe::natives(owners).ExecuteNative("execScript=../outside.js").has_value());
    // A network event without a grid is caught in its handler.
    EXPECT_NO_THROW(OwnersProbe::network(owners).HandleNetworkRequestWillBeSent(*plat::json::Parse(
        uR"({"params":{"requestId":"R1","request":{"url":"https://a.example/","method":"GET"}}})")));
    EXPECT_EQ(OwnersProbe::network(owners).NetRequests.count("R1"), 1u);
}

TEST(ProgramOwners, TheChatPostPaintsTheWindowsUnderTheBusyCursorWhileItWaits) {
    // The review and the SQL scripts' chat call post through the owners' client.
    testsupport::ProgramFolderFixture f;
    testsupport::TestWindow side;
    testsupport::FakeChatServer chat(testsupport::FakeChatServer::Https);
    testsupport::HttpReply slow = testsupport::ChatReply::Content(QStringLiteral("答え"));
    slow.delayMs = 300;
    chat.Answer(slow);
    ChatSettings chatSettings;
    chatSettings.baseUrl = chat.baseUrl();
    chatSettings.caFile = chat.caFile();
    ProgramOwners owners(ProgramHosts{side, side.reviewWindow, side.sqlHost}, ProgramFoldersOf(f.dir.path()),
                         ProgramSettings(), chatSettings);
    testsupport::PaintProbe probe;
    probe.Dirty();
    OwnersProbe::chat(owners).InitChatHeadersOnce();
    EXPECT_EQ(OwnersProbe::chat(owners).PostChatCompletion(QStringLiteral("{}")),
              QString::fromUtf8(slow.body));
    EXPECT_GE(probe.busyPaints, 1) << probe.paints << " paints";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
