#pragma once
// A text's UTF-16LE bytes, as protected settings and wide text files hold them.
#include <QByteArray>
#include <QString>

namespace testsupport {

// Each UTF-16 unit low byte first, whatever the machine's byte order; no byte order mark.
inline QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// The same after the byte order mark FF FE.
inline QByteArray Utf16LeWithBom(const QString& text) {
    return QByteArray("\xFF\xFE") + Utf16Le(text);
}

} // namespace testsupport
