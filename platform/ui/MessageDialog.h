#pragma once
// Message dialogs. Tests (and runs without a person) install an answerer that takes
// the place of the modal box.
#include <QString>
#include <functional>

class QWidget;

namespace plat {

enum class DialogButtons { Ok, OkCancel, YesNo };
enum class DialogResult { Ok, Cancel, Yes, No };

using DialogAnswerer =
    std::function<DialogResult(const QString& caption, const QString& text, DialogButtons)>;

// Replaces the modal box by the answerer; an empty function restores the box.
void SetDialogAnswerer(DialogAnswerer answerer);

DialogResult ShowMessageDialog(QWidget* parent, const QString& caption, const QString& text,
                               DialogButtons buttons = DialogButtons::Ok);

// The application's standard display of an exception's message.
void ShowExceptionMessage(const QString& message);

} // namespace plat
