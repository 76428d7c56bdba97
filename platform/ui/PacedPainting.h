#pragma once
// A window painted at most once per frame of its screen, at the end of the frame in which it
// changed: a burst of changes (a grid taking hundreds of rows a second) costs one paint a
// frame, and what arrives within the frame is handled before the paint rather than behind it.
#include <QObject>
#include <QTimer>

class QWidget;

namespace plat {

class PacedPainting : public QObject {
  public:
    // Paces window, a top-level widget; a child of it, it goes with it.
    explicit PacedPainting(QWidget* window);
    // Paints now the frame that waits for its end, if one does (while the main thread is blocked
    // and no timer runs).
    void PaintHeldFrame();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void frameEnded();

    QWidget* window_;
    QTimer frame_;
    bool painting_ = false;
};

} // namespace plat
