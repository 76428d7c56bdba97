#pragma once
// A stand-in for the window's side of the compliance review, which records what the review
// showed and kept and hands each call on to the hook set for it.
#include "platform/text/Exception.h"
#include "review/ReviewWindow.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QStringList>
#include <functional>

namespace testsupport {

class RecordingReviewWindow : public ReviewWindow {
  public:
    explicit RecordingReviewWindow(QString programFolder) : programFolder_(std::move(programFolder)) {}

    void WriteLogLine(const QString& text) override {
        log.append(text);
        if (onLogLine)
            onLogLine(text);
    }
    void SetToken(const QString& name, const QString& value) override {
        if (onToken)
            onToken(name, value);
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
        if (saveChatLog)
            return saveChatLog(prefix, text);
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
        if (showDialog)
            return showDialog(text, buttons);
        if (buttons == plat::DialogButtons::Ok)
            return plat::DialogResult::Ok;
        return confirm ? plat::DialogResult::Yes : plat::DialogResult::No;
    }
    void SetStepWaiting() override {
        stepWaiting = true;
        if (onStepWaiting)
            onStepWaiting(true);
    }
    void ReleaseStep() override {
        stepWaiting = false;
        ++advancesPosted;
        if (onStepWaiting)
            onStepWaiting(false);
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
    // Where the composition's tests hand the calls on: the program's log, its tokens, the chat
    // log file (in place of the one written here), the message box (in place of the answer
    // above), the step runner.
    std::function<void(const QString&)> onLogLine;
    std::function<void(const QString& name, const QString& value)> onToken;
    std::function<void(const QString& prefix, const QString& text)> saveChatLog;
    std::function<plat::DialogResult(const QString&, plat::DialogButtons)> showDialog;
    std::function<void(bool waiting)> onStepWaiting;

  private:
    QString programFolder_;
};

} // namespace testsupport
