/*
 * Passes a review's calls on to the main window's widgets and log, its token list and step runner,
 * or the application. The state kept here is busyCursors_, which pairs wait cursors set with wait
 * cursors restored. SetStepWaiting and ReleaseStep let a review hold the command script and then
 * move it on.
 */
#include "shell/FormReviewWindow.h"

#include "platform/ui/WindowMessages.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

FormReviewWindow::~FormReviewWindow() {
    // A review cut short by the window's end leaves no cursor behind.
    while (busyCursors_ > 0)
        SetBusyCursor(false);
}

void FormReviewWindow::WriteLogLine(const QString& text) {
    form_.WriteLogLine(text);
}

void FormReviewWindow::SetToken(const QString& name, const QString& value) {
    form_.owners_->tokens.SetToken(name, value);
}

void FormReviewWindow::SaveChatGPTLog(const QString& prefix, const QString& text) {
    form_.SaveChatGPTLog(prefix, text);
}

void FormReviewWindow::SetMemo2Text(const QString& text) {
    form_.Memo2->setPlainText(text);
}

void FormReviewWindow::ClearMemo10() {
    form_.Memo10->clear();
}

void FormReviewWindow::AddMemo10Line(const QString& line) {
    form_.Memo10->appendPlainText(line);
}

void FormReviewWindow::SetProgressRange(int minimum, int maximum) {
    form_.ProgressBar1->setRange(minimum, maximum);
}

void FormReviewWindow::SetProgressPosition(int position) {
    form_.ProgressBar1->setValue(position);
}

void FormReviewWindow::SetReviewButtonEnabled(bool enabled) {
    form_.BtnRecv1->setEnabled(enabled);
}

// Qt stacks override cursors, so each one set needs its own restore: after two true calls, one
// false still shows the wait cursor. A false at count 0 is ignored, which leaves a cursor set
// elsewhere alone.
void FormReviewWindow::SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyCursors_;
    } else if (busyCursors_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyCursors_;
    }
}

// Other handlers can run inside this call, so form state may have changed when it returns.
void FormReviewWindow::ProcessMessages() {
    plat::ProcessMessages();
}

plat::DialogResult FormReviewWindow::ShowDialog(const QString& text, plat::DialogButtons buttons) {
    return plat::ShowMessageDialog(&form_, QApplication::applicationName(), text, buttons);
}

// Sets the flag without arming the watchdog; from here Advance does nothing until the step is
// released.
void FormReviewWindow::SetStepWaiting() {
    form_.owners_->steps.FStepWaiting = true;
}

// Uses the posted form, so the next step starts from the message loop and not inside the caller.
void FormReviewWindow::ReleaseStep() {
    form_.owners_->steps.ReleaseStep();
}
