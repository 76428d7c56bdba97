#pragma once
#include "platform/text/Exception.h"
#include <QByteArray>
#include <QString>
#include <functional>

// The message of the plat::Exception the call throws, or "(no exception)".
inline QString ThrownMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no exception)");
}

// A text of the size whose characters vary, so that a lost or moved piece shows.
inline QByteArray PatternText(qsizetype size) {
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 8191) % 26);
    return text;
}

inline QByteArray CloseBody(int code) {
    const char body[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
    return QByteArray(body, 2);
}
