#pragma once
// What the compliance review needs of the main window: its log, memos, progress bar, review
// button, cursor, message pump and dialogs. The window implements it; tests use a recording
// fake. Everything is called on the main thread.
#include "platform/ui/MessageDialog.h"

#include <QString>

class ReviewWindow {
  public:
    virtual ~ReviewWindow() = default;

    // The program's log (status bar and, when on, the day's log file).
    virtual void WriteLogLine(const QString& text) = 0;
    virtual void SetMemo2Text(const QString& text) = 0;
    virtual void ClearMemo10() = 0;
    virtual void AddMemo10Line(const QString& line) = 0;
    virtual void SetProgressRange(int minimum, int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetReviewButtonEnabled(bool enabled) = 0;
    // The application-wide hour-glass cursor while a review runs.
    virtual void SetBusyCursor(bool busy) = 0;
    // Lets the application handle the window messages that wait in the queue.
    virtual void ProcessMessages() = 0;
    // A message box through the program's dialog layer (which tests and unattended runs answer).
    virtual plat::DialogResult ShowDialog(const QString& text, plat::DialogButtons buttons) = 0;
};
