#pragma once
// Notification-area icon with a popup menu of captioned items ("-" is a separator).
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSystemTrayIcon;
class QMenu;
class QAction;

namespace plat {

class TrayIcon : public QObject {
  public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop offers a notification area at all.
    static bool Available();

    void setHint(const QString& hint);
    QString hint() const;
    void setIcon(const QIcon& icon);
    void setVisible(bool visible);
    bool visible() const { return visible_; }

    // Appends a menu item; the caption "-" makes a separator. Returns the item.
    QAction* addMenuItem(const QString& caption, std::function<void()> onClick = {});
    QStringList menuCaptions() const;
    // Runs the handler of the item with that caption, as a click would.
    bool clickMenuItem(const QString& caption);

    std::function<void()> onDoubleClick;
    void doubleClick(); // as the desktop's double click would

  private:
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
    QString hint_;
    bool visible_ = false;
};

} // namespace plat
