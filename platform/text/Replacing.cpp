#include "platform/text/Replacing.h"

#include <QStringMatcher>

namespace plat {

namespace {

// Every line break as the given text.
QString LineBreaksAs(const QString& text, QStringView with) {
    QString out;
    qsizetype copied = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        if (out.isEmpty())
            out.reserve(size + size / 8);
        out.append(QStringView(text).mid(copied, i - copied));
        out.append(with);
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        copied = i + 1;
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

} // namespace

QString Replaced(const QString& text, QStringView before, QStringView after) {
    if (before.isEmpty()) {
        // As QString::replace: after before every unit and at the end.
        QString out;
        out.reserve(text.size() + (text.size() + 1) * after.size());
        for (const QChar c : text)
            out.append(after).append(c);
        return out.append(after);
    }
    // A long pattern's skip table is made once, not at every search as QString::indexOf
    // makes it; a short one is found faster without.
    const QStringMatcher matcher(before.size() > 5 ? before : QStringView());
    const auto find = [&](qsizetype from) {
        return before.size() > 5 ? matcher.indexIn(text, from) : QStringView(text).indexOf(before, from);
    };
    qsizetype at = find(0);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (; at >= 0; at = find(copied)) {
        out.append(QStringView(text).mid(copied, at - copied));
        out.append(after);
        copied = at + before.size();
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

QString CrLfLineBreaks(const QString& text) {
    return LineBreaksAs(text, u"\r\n");
}

QString LineBreaksAsBlanks(const QString& text) {
    return LineBreaksAs(text, u" ");
}

} // namespace plat
