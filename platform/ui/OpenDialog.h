#pragma once
// The open-file dialog. Tests (and runs without a person) install an answerer that takes the
// place of the modal dialog.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace plat {

// The chosen file's path, or nullopt for a cancelled dialog.
using OpenDialogAnswerer = std::function<std::optional<QString>()>;

// Replaces the modal dialog by the answerer; an empty function restores the dialog.
void SetOpenDialogAnswerer(OpenDialogAnswerer answerer);

class OpenDialog {
  public:
    // Keeps the process's current folder as it was before the dialog, whatever the dialog does.
    bool noChangeDir = false;
    // The name filters the dialog offers, the first one selected ("画像 (*.png *.gif)", say);
    // empty: every kind of file is listed.
    QStringList filters;
    // The full path of the last chosen file; a cancelled dialog leaves it unchanged.
    QString FileName;

    // Shows the dialog modally (no title or folder set); true when a file was chosen.
    bool Execute(QWidget* parent);
};

} // namespace plat
