#pragma once
// The main window's side of the compliance review: its log, memos, progress bar, review button,
// cursor, message pump and dialogs.
#include "platform/ui/BusyCursor.h"
#include "review/ReviewWindow.h"

#include <memory>
#include <vector>

class TForm1;

class FormReviewWindow : public ReviewWindow {
  public:
    explicit FormReviewWindow(TForm1& form) : form_(form) {}
    ~FormReviewWindow() override;
    FormReviewWindow(const FormReviewWindow&) = delete;
    FormReviewWindow& operator=(const FormReviewWindow&) = delete;

    void WriteLogLine(const QString& text) override;
    void SetMemo2Text(const QString& text) override;
    void ClearMemo10() override;
    void AddMemo10Line(const QString& line) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetReviewButtonEnabled(bool enabled) override;
    // Every busy cursor set is taken back once, also for a review run nested in another.
    void SetBusyCursor(bool busy) override;
    void ProcessMessages() override;
    plat::DialogResult ShowDialog(const QString& text, plat::DialogButtons buttons) override;

  private:
    TForm1& form_;
    std::vector<std::unique_ptr<plat::BusyCursor>> busyCursors_; // set and not yet taken back
};
