#pragma once
// A status bar's message set at once and painted at most once per frame of its screen: a
// burst of messages (hundreds a second) costs one repaint a frame, which is all a reader sees.
#include <QObject>
#include <QString>
#include <QTimer>

class QStatusBar;

namespace plat {

class PacedStatusBar : public QObject {
  public:
    // A child of bar: it goes with it.
    explicit PacedStatusBar(QStatusBar* bar);

    // The bar's message is text from now on (currentMessage); the bar repaints at once when it
    // has not repainted within the last frame, else at that frame's end.
    void Show(const QString& text);

  private:
    void frameEnded();

    QStatusBar* bar_;
    QTimer frame_;
};

} // namespace plat
