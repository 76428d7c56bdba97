#pragma once
// A plain-text view whose new lines are appended together once the events in hand have been
// handled: the layout of a line (tenths of a millisecond each) never stands between a message
// and its answer, and a burst of lines costs one append. What Text() reads is always complete.
#include <QObject>
#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace plat {

class QueuedMemo : public QObject {
  public:
    // A child of edit: it goes with it.
    explicit QueuedMemo(QPlainTextEdit* edit);

    // line becomes the view's last paragraph, as appendPlainText makes it, once the events
    // already queued have been handled (at the latest when Text() or SetText() is called).
    void Append(const QString& line);
    // The view's whole text becomes text now; lines not yet appended are dropped, as the
    // replacement would have removed them.
    void SetText(const QString& text);
    // The view's text with every line appended so far.
    QString Text();
    // Appends the waiting lines now.
    void Flush();

  private:
    QPlainTextEdit* edit_;
    QStringList pending_;
    bool queued_ = false;
};

} // namespace plat
