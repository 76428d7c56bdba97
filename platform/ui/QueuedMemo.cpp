#include "platform/ui/QueuedMemo.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace plat {

QueuedMemo::QueuedMemo(QPlainTextEdit* edit) : QObject(edit), edit_(edit) {}

void QueuedMemo::Append(const QString& line) {
    pending_.append(line);
    // Past the view's line limit the oldest waiting lines would be removed by the append
    // itself: they are dropped here, so a burst never holds more than the view keeps.
    const int limit = edit_->maximumBlockCount();
    if (limit > 0 && pending_.size() > limit)
        pending_.removeFirst();
    if (queued_)
        return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Flush(); }, Qt::QueuedConnection);
}

void QueuedMemo::SetText(const QString& text) {
    pending_.clear();
    edit_->setPlainText(text);
}

QString QueuedMemo::Text() {
    Flush();
    return edit_->toPlainText();
}

void QueuedMemo::Flush() {
    queued_ = false;
    // An empty line appended to an empty view leaves it empty.
    if (edit_->document()->isEmpty())
        while (!pending_.isEmpty() && pending_.first().isEmpty())
            pending_.removeFirst();
    if (pending_.isEmpty())
        return;
    // One paragraph per line: the paragraph separator never merges with a line's own "\r" or
    // "\n", so the view holds exactly the paragraphs one append per line would have made.
    const QString lines = pending_.join(QChar::ParagraphSeparator);
    pending_.clear();
    edit_->appendPlainText(lines);
}

} // namespace plat
