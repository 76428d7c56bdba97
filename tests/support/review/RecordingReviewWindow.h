#pragma once
// A stand-in for the window's side of the compliance review, which records what the review
// showed and kept and hands each call on to the hook set for it.
#include "review/ReviewWindow.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace testsupport {

class RecordingReviewWindow : public ReviewWindow {
  public:
    RecordingReviewWindow() = default;

    void WriteLogLine(const QString& text) override {
        log.append(text);
        if (onLogLine)
            onLogLine(text);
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
    // Every text the window was given to show.
    QString Everything() const { return log.join(u'\n') + memo2 + memo10.join(u'\n') + dialogs.join(u'\n'); }

    QStringList log, memo10, dialogs;
    QList<int> progressSteps;
    QString memo2 = QStringLiteral("page text");
    int progressMin = -1, progressMax = -1, progress = -1;
    bool buttonEnabled = true, busy = false, confirm = true;
    int pumps = 0;
    std::function<void()> onPump;
    // Where the composition's tests hand the calls on: the program's log and the message box
    // (in place of the answer above).
    std::function<void(const QString&)> onLogLine;
    std::function<plat::DialogResult(const QString&, plat::DialogButtons)> showDialog;
};

} // namespace testsupport
