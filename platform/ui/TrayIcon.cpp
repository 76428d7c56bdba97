/*
 * Joins a system tray icon to a popup menu it owns and forwards activations and item clicks to
 * caller-supplied handlers. Captions are kept as the actions' own text, so listing and clicking by
 * caption read the menu itself. The activation signal and direct calls meet in doubleClick().
 */
#include "platform/ui/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace plat {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_.get());
    QObject::connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
            doubleClick();
    });
}

// The menu is a member and goes before the child icon does, so the icon must let go of it here.
TrayIcon::~TrayIcon() {
    icon_->hide();
    icon_->setContextMenu(nullptr);
}

bool TrayIcon::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setHint(const QString& hint) {
    hint_ = hint;
    icon_->setToolTip(hint);
}

QString TrayIcon::hint() const {
    return hint_;
}

void TrayIcon::setIcon(const QIcon& icon) {
    icon_->setIcon(icon);
}

void TrayIcon::setVisible(bool visible) {
    // The wish is remembered even where no notification area exists.
    visible_ = visible;
    if (visible && Available())
        icon_->show();
    else
        icon_->hide();
}

QAction* TrayIcon::addMenuItem(const QString& caption, std::function<void()> onClick) {
    if (caption == QLatin1String("-")) {
        QAction* sep = menu_->addSeparator();
        // Gives the separator a text so that menuCaptions() lists it as "-".
        sep->setText(caption);
        return sep;
    }
    QAction* item = menu_->addAction(caption);
    if (onClick)
        QObject::connect(item, &QAction::triggered, this, [f = std::move(onClick)] { f(); });
    return item;
}

QStringList TrayIcon::menuCaptions() const {
    QStringList out;
    for (QAction* a : menu_->actions())
        out << a->text();
    return out;
}

// The first match wins when captions repeat.
bool TrayIcon::clickMenuItem(const QString& caption) {
    for (QAction* a : menu_->actions()) {
        if (!a->isSeparator() && a->text() == caption) {
            a->trigger();
            return true;
        }
    }
    return false;
}

void TrayIcon::doubleClick() {
    if (onDoubleClick)
        onDoubleClick();
}

} // namespace plat
