#pragma once
// What the tests of the compliance review in the whole program share: the section ChatGPT
// that points the program at a fake chat service, a recorder that answers the program's
// dialogs, and a search of a folder for a leaked secret.
#include "platform/ui/MessageDialog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace testsupport {

class FakeChatServer;

// A key that shows wherever it leaks.
inline const QString kLeakMarkKey = QStringLiteral("sk-LEAKMARK-e2e-0123456789abcdef");

// "[ChatGPT]" with the protected key, the model, the service's BaseURL and CAFile and short
// time-outs (milliseconds).
QByteArray ChatSection(const FakeChatServer& chat, const QString& protectedKey, int responseTimeoutMs);

// Answers every dialog of the program while it lives: Ok for a message, yesNoAnswer for a
// question; each one shown is recorded, and onShow runs first.
class DialogRecorder {
  public:
    struct Shown {
        QString caption;
        QString text;
        plat::DialogButtons buttons;
    };
    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    QStringList texts() const;

    QList<Shown> shown;
    plat::DialogResult yesNoAnswer = plat::DialogResult::Yes;
    std::function<void()> onShow;
};

// The files under folder (recursively) that hold the text, as UTF-8 or as UTF-16LE.
QStringList FilesHolding(const QString& folder, const QString& text);

} // namespace testsupport
