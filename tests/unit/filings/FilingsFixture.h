#pragma once
// A filings window in a temporary program folder, pointed at a fake filings service and a fake
// chat-completion service, with a report log file of its own.
#include "filings/ReportWindow.h"
#include "platform/files/Files.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/FakeFilingsServer.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace filingstest {

// Needs percent-encoding in a query, so a leak in either form would show.
inline const QString kKey = QStringLiteral("k3y+/Secret=42");
inline const QString kChatKey = QStringLiteral("sk-chat-secret-777");
inline const QString kPrompt = QStringLiteral("次の書類を要約してください。\"要点\"\\のみ");

struct FilingsFixture {
    testsupport::TempDir dir;
    testsupport::FakeFilingsServer filings{kKey};
    testsupport::FakeChatServer chat{testsupport::FakeChatServer::Https};
    plat::SharedFile reportLog;
    std::unique_ptr<TChatGPT> window;

    explicit FilingsFixture(plat::zip::Limits limits = {}, int timeoutMs = 10000) {
        testsupport::EnsureQtApplication();
        plat::SetProgramFolder(dir.path());
        reportLog.Open(dir.file(QStringLiteral("report.log")));
        ReportSetup setup;
        setup.filings.listRoot = filings.root();
        setup.filings.downloadRoot = filings.root();
        setup.filings.subscriptionKey = kKey;
        setup.filings.reportPrompt = kPrompt;
        setup.filings.timeoutMs = timeoutMs;
        setup.chat.baseUrl = chat.baseUrl();
        setup.chat.caFile = chat.caFile();
        setup.chatApiKey = kChatKey;
        setup.reportLog = &reportLog;
        setup.zipLimits = limits;
        window = std::make_unique<TChatGPT>(nullptr, setup);
    }
    ~FilingsFixture() { plat::SetProgramFolder(QString()); }

    QStringList memoLines() const { return window->memoLog->toPlainText().split(u'\n'); }
    QString output(const QString& name) const { return dir.file(QStringLiteral("output/") + name); }
    QByteArray outputBytes(const QString& name) const { return dir.read(QStringLiteral("output/") + name); }
    // Names in output/ matching the wildcard, sorted.
    QStringList outputFiles(const QString& wildcard) const {
        return QDir(dir.file(QStringLiteral("output"))).entryList({wildcard}, QDir::Files, QDir::Name);
    }
    QString reportLogText() const { return QString::fromUtf8(dir.read(QStringLiteral("report.log"))); }

    // Neither the key nor its percent-encoded form anywhere the window logs.
    void ExpectNoKeyLogged() const {
        for (const QString& secret : {kKey, QString::fromLatin1(QUrl::toPercentEncoding(kKey)), kChatKey}) {
            EXPECT_FALSE(window->memoLog->toPlainText().contains(secret)) << secret.toStdString();
            EXPECT_FALSE(reportLogText().contains(secret)) << secret.toStdString();
        }
    }
};

} // namespace filingstest
