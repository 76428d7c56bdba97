/*
 * Runs the file dialog, or the installed answerer in its place, and stores the choice as an
 * absolute path.
 */
#include "platform/ui/OpenDialog.h"

#include <QDir>
#include <QFileDialog>

namespace plat {

namespace {
OpenDialogAnswerer& answerer() {
    static OpenDialogAnswerer a;
    return a;
}
} // namespace

void SetOpenDialogAnswerer(OpenDialogAnswerer a) {
    answerer() = std::move(a);
}

bool OpenDialog::Execute(QWidget* parent) {
    const QString before = QDir::currentPath();
    std::optional<QString> chosen;
    // The answerer's nullopt leaves chosen empty, just as a rejected dialog does.
    if (answerer()) {
        chosen = answerer()();
    } else {
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (noChangeDir && QDir::currentPath() != before)
        QDir::setCurrent(before);
    if (!chosen)
        return false;
    // A relative answer is resolved against the folder from before the dialog: "b/../c.png" with
    // before at "/home/a" gives "/home/a/c.png".
    FileName = QDir::cleanPath(QDir(before).absoluteFilePath(*chosen));
    return true;
}

} // namespace plat
