/*
 * Checks that a download whose server never replies is ended by the caller's cancel check and
 * leaves nothing behind.
 */
#include "platform/http/Download.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/HttpRequest.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using testsupport::FakeHttpServer;
using testsupport::HttpReply;

TEST(DownloadCancel, AStalledTransferEndsWhenTheCallerCancelsAndLeavesNoFile) {
    FakeHttpServer server;
    HttpReply never;
    never.neverAnswer = true;
    server.SetReply("/never", never);

    testsupport::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    // Far beyond the test: only the cancel can end it.
    const plat::http::Request request = testsupport::RequestFor(server.Url(QStringLiteral("/never")), 600000);
    // The check says no twice and yes from the third call on, so it must be asked repeatedly while
    // no data arrives.
    int asked = 0;
    const auto result =
        plat::http::Download(request, dir.file(QStringLiteral("out.bin")), [&asked] { return ++asked > 2; });
    EXPECT_EQ(result.error, plat::http::DownloadError::Cancelled);
    // Hidden files are listed too, so a hidden partial file would also fail this.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
