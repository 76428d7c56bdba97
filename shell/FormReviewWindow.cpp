#include "shell/FormReviewWindow.h"

#include "platform/events/WindowMessages.h"
#include "platform/ui/BusyCursor.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

// A review cut short by the window's end leaves no cursor behind: the cursors go with it.
FormReviewWindow::~FormReviewWindow() = default;

void FormReviewWindow::WriteLogLine(const QString& text) {
    form_.WriteLogLine(text);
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

void FormReviewWindow::SetBusyCursor(bool busy) {
    if (busy)
        busyCursors_.push_back(std::make_unique<plat::BusyCursor>());
    else if (!busyCursors_.empty())
        busyCursors_.pop_back();
}

// Other handlers can run inside this call, so form state may have changed when it returns.
void FormReviewWindow::ProcessMessages() {
    plat::ProcessMessages();
}

plat::DialogResult FormReviewWindow::ShowDialog(const QString& text, plat::DialogButtons buttons) {
    return plat::ShowMessageDialog(&form_, QApplication::applicationName(), text, buttons);
}
