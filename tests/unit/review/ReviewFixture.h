#pragma once
// A program folder in a temporary directory, a fake chat-completion service, the chat client
// pointed at it (ChatFixture), a recording stand-in for the main window and for the script step,
// and a token list.
#include "platform/text/Exception.h"
#include "review/ComplianceReview.h"
#include "tests/support/TempDir.h"
#include "tests/support/review/RecordingReviewWindow.h"
#include "tests/support/review/RecordingWaitingStep.h"
#include "tests/unit/chat/ChatFixture.h"
#include <QDir>
#include <QFile>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

using testsupport::RecordingReviewWindow;
using testsupport::RecordingWaitingStep;

// The chat fixture with a program folder and the window; the client's log lines go to the window.
class ReviewFixture : public ChatFixture {
  protected:
    explicit ReviewFixture(
        testsupport::FakeChatServer::TransportKind transport = testsupport::FakeChatServer::Https)
        : ChatFixture(transport), folder(dir.path()) {
        tokens.FTokens = std::make_unique<QStringList>();
        QDir(folder).mkpath(QStringLiteral("output"));
        QDir(folder).mkpath(QStringLiteral("log_chatgpt"));
        WriteFile(QStringLiteral("prompt1.txt"), QStringLiteral("あなたは法務確認の補助者です。\r\n"));
    }

    void LogLine(const QString& line) override { window.log.append(line); }

    ComplianceReview& Review() {
        if (!review)
            review = std::make_unique<ComplianceReview>(window, Client(), tokens, step, folder,
                                                        folder + QStringLiteral("log_chatgpt/"), model);
        return *review;
    }

    // Writes UTF-8 text (no byte-order mark) to a file of the program folder.
    void WriteFile(const QString& relative, const QString& text) const {
        QFile file(folder + relative);
        // A failed ASSERT leaves only this function; the calling test runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QByteArray FileBytes(const QString& path) const {
        // Takes a full path, unlike WriteFile. A file that cannot be opened reads the same as an
        // empty one.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Files(const QString& relativeDir, const QString& pattern) const {
        return QDir(folder + relativeDir).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // Every file the program folder holds, as text.
    QString AllFileTexts() const {
        QString all;
        // Only files directly in these two subfolders are read; prompt1.txt lies beside them and
        // is not included.
        for (const QString& sub : {QStringLiteral("output"), QStringLiteral("log_chatgpt")}) {
            for (const QString& name : QDir(folder + sub).entryList(QDir::Files))
                all += QString::fromUtf8(FileBytes(folder + sub + QLatin1Char('/') + name));
        }
        return all;
    }

    testsupport::TempDir dir;
    QString folder;
    RecordingReviewWindow window;
    RecordingWaitingStep step;
    TokenList tokens;
    QString model = QStringLiteral("gpt-4o");
    std::unique_ptr<ComplianceReview> review;
};
