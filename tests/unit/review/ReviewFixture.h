#pragma once
// A program folder in a temporary directory, a fake chat-completion service, the chat client
// pointed at it (ChatFixture) and a recording stand-in for the main window.
#include "platform/text/Exception.h"
#include "review/ComplianceReview.h"
#include "review/ReviewWindow.h"
#include "tests/support/TempDir.h"
#include "tests/unit/chat/ChatFixture.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

class RecordingReviewWindow : public ReviewWindow {
  public:
    explicit RecordingReviewWindow(QString programFolder) : programFolder_(std::move(programFolder)) {}

    void WriteLogLine(const QString& text) override { log.append(text); }
    void SetToken(const QString& name, const QString& value) override {
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            if (tokens[i].startsWith(name + QLatin1Char('='))) {
                if (value.isEmpty())
                    tokens.removeAt(i);
                else
                    tokens[i] = name + QLatin1Char('=') + value;
                return;
            }
        }
        tokens.append(name + QLatin1Char('=') + value);
    }
    void SaveChatGPTLog(const QString& prefix, const QString& text) override {
        if (failChatLog)
            throw plat::FileOpenError(QStringLiteral("Cannot create file"));
        const QString path = programFolder_ + QStringLiteral("log_chatgpt/") + prefix + QLatin1Char('_') +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
                             QStringLiteral(".txt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write((text + QStringLiteral("\r\n")).toUtf8()) < 0)
            throw plat::FileOpenError(QStringLiteral("Cannot create file ") + path);
    }
    void SetMemo2Text(const QString& text) override { memo2 = text; }
    void ClearMemo10() override { memo10.clear(); }
    void AddMemo10Line(const QString& line) override { memo10.append(line); }
    void SetProgressRange(int minimum, int maximum) override {
        progressMin = minimum;
        progressMax = maximum;
    }
    void SetProgressPosition(int position) override {
        progress = position;
        progressSteps.append(position);
    }
    void SetReviewButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
    void SetBusyCursor(bool isBusy) override { busy = isBusy; }
    void ProcessMessages() override {
        ++pumps;
        if (onPump)
            onPump();
    }
    plat::DialogResult ShowDialog(const QString& text, plat::DialogButtons buttons) override {
        dialogs.append(text);
        if (buttons == plat::DialogButtons::Ok)
            return plat::DialogResult::Ok;
        return confirm ? plat::DialogResult::Yes : plat::DialogResult::No;
    }
    void SetStepWaiting() override { stepWaiting = true; }
    void ReleaseStep() override {
        stepWaiting = false;
        ++advancesPosted;
    }

    QString Token(const QString& name) const {
        for (const QString& line : tokens) {
            if (line.startsWith(name + QLatin1Char('=')))
                return line.mid(name.size() + 1);
        }
        return QString();
    }
    bool HasToken(const QString& name) const {
        for (const QString& line : tokens) {
            if (line.startsWith(name + QLatin1Char('=')))
                return true;
        }
        return false;
    }
    // Every text the window was given to show or keep.
    QString Everything() const {
        return log.join(u'\n') + tokens.join(u'\n') + memo2 + memo10.join(u'\n') + dialogs.join(u'\n');
    }

    QStringList log, tokens, memo10, dialogs;
    QList<int> progressSteps;
    QString memo2 = QStringLiteral("page text");
    int progressMin = -1, progressMax = -1, progress = -1;
    bool buttonEnabled = true, busy = false, confirm = true, failChatLog = false, stepWaiting = false;
    int pumps = 0, advancesPosted = 0;
    std::function<void()> onPump;

  private:
    QString programFolder_;
};

// The chat fixture with a program folder and the window; the client's log lines go to the window.
class ReviewFixture : public ChatFixture {
  protected:
    explicit ReviewFixture(
        testsupport::FakeChatServer::TransportKind transport = testsupport::FakeChatServer::Https)
        : ChatFixture(transport), folder(dir.path()), window(folder) {
        QDir(folder).mkpath(QStringLiteral("output"));
        QDir(folder).mkpath(QStringLiteral("log_chatgpt"));
        WriteFile(QStringLiteral("prompt1.txt"), QStringLiteral("あなたは法務確認の補助者です。\r\n"));
    }

    void LogLine(const QString& line) override { window.log.append(line); }

    ComplianceReview& Review() {
        if (!review)
            review = std::make_unique<ComplianceReview>(window, Client(), folder, model);
        return *review;
    }

    // Writes UTF-8 text (no byte-order mark) to a file of the program folder.
    void WriteFile(const QString& relative, const QString& text) const {
        QFile file(folder + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QByteArray FileBytes(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Files(const QString& relativeDir, const QString& pattern) const {
        return QDir(folder + relativeDir).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // Every file the program folder holds, as text.
    QString AllFileTexts() const {
        QString all;
        for (const QString& sub : {QStringLiteral("output"), QStringLiteral("log_chatgpt")}) {
            for (const QString& name : QDir(folder + sub).entryList(QDir::Files))
                all += QString::fromUtf8(FileBytes(folder + sub + QLatin1Char('/') + name));
        }
        return all;
    }

    testsupport::TempDir dir;
    QString folder;
    RecordingReviewWindow window;
    QString model = QStringLiteral("gpt-4o");
    std::unique_ptr<ComplianceReview> review;
};
