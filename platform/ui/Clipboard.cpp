#include "platform/ui/Clipboard.h"

#include "platform/text/Exception.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plat {

void SetClipboardText(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw plat::Exception(QStringLiteral("the clipboard cannot be opened: no window system"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    // The window system refuses the ownership when another program holds the clipboard.
    if (clipboard->text(QClipboard::Clipboard) != text)
        throw plat::Exception(QStringLiteral("the clipboard did not take the text"));
}

} // namespace plat
