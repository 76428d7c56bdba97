/*
 * Asks the user through a modal message box, or hands the question to an installed answerer, whose
 * result is returned without a box. ShowExceptionMessage takes the same path, so an answerer
 * receives exception texts too.
 */
#include "platform/ui/MessageDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <mutex>

namespace plat {

namespace {
// Built on first use, so a call made during static initialization finds it ready.
DialogAnswerer& answerer() {
    static DialogAnswerer a;
    return a;
}
} // namespace

void SetDialogAnswerer(DialogAnswerer a) {
    answerer() = std::move(a);
}

DialogResult ShowMessageDialog(QWidget* parent, const QString& caption, const QString& text,
                               DialogButtons buttons) {
    if (answerer())
        return answerer()(caption, text, buttons);
    QMessageBox::StandardButtons qb = QMessageBox::Ok;
    if (buttons == DialogButtons::OkCancel)
        qb = QMessageBox::Ok | QMessageBox::Cancel;
    else if (buttons == DialogButtons::YesNo)
        qb = QMessageBox::Yes | QMessageBox::No;
    QMessageBox box(QMessageBox::Information, caption, text, qb, parent);
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return DialogResult::Cancel;
    case QMessageBox::Yes:
        return DialogResult::Yes;
    case QMessageBox::No:
        return DialogResult::No;
    // The Ok button and any result not listed above count as Ok.
    default:
        return DialogResult::Ok;
    }
}

void ShowExceptionMessage(const QString& message) {
    ShowMessageDialog(nullptr, QApplication::applicationName(), message, DialogButtons::Ok);
}

} // namespace plat
