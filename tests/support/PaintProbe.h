#pragma once
// Windows that count their paints. PaintProbe, on screen, also notes at each paint whether the
// busy cursor shows. A call that
// blocks the main thread with the busy cursor's sign of life paints it while it waits once
// Dirty() asked for a paint; without one it is painted only after the call, by the message loop.
#include "tests/support/QtApp.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace testsupport {

inline bool BusyCursorShown() {
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// A window that counts its paints.
class PaintCounter : public QWidget {
  public:
    using QWidget::QWidget;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class PaintProbe : public QWidget {
  public:
    PaintProbe() {
        EnsureQtApplication();
        resize(40, 40);
        show();
        QApplication::processEvents();
    }
    // Asks for a paint and forgets the paints so far.
    void Dirty() {
        paints = 0;
        busyPaints = 0;
        update();
    }
    int paints = 0;
    int busyPaints = 0; // the paints under the busy cursor

  protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        if (BusyCursorShown())
            ++busyPaints;
    }
};

} // namespace testsupport
