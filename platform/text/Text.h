#pragma once
// Text helpers: trimming, line splitting, encodings and date formatting.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace plat {

// Removes every character up to U+0020 (blank and control characters) at both ends.
QString TrimControl(const QString& text);
QString TrimLeftControl(const QString& text);
QString TrimRightControl(const QString& text);

// Splits at CR LF, lone CR and lone LF. A line break at the very end makes no
// further empty line; an empty text gives no lines.
QStringList SplitLines(const QString& text);

// Joins the lines, each one (the last included) followed by CR LF.
QString JoinLinesCrLf(const QStringList& lines);

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, System };

// Strict UTF-8: nullopt when any byte sequence is invalid. A leading byte-order
// mark is skipped when skipBom is true.
std::optional<QString> DecodeUtf8Strict(const QByteArray& bytes, bool skipBom = true);
// The number (from 1) of the first line, counted at line feeds, whose bytes are not valid UTF-8;
// 0 when every line is valid.
qsizetype FirstLineNotUtf8(QByteArrayView bytes);

// The system code page is the encoding of the process's locale (nl_langinfo(CODESET)).
QString DecodeSystem(const QByteArray& bytes);
QByteArray EncodeSystem(const QString& text);
// True when every character of the text survives a round trip through the system code page.
bool RepresentableInSystem(const QString& text);
// The text without the characters that the system code page cannot hold.
QString KeepSystemRepresentable(const QString& text);

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::System;
};

// A byte-order mark decides: EF BB BF UTF-8, FF FE UTF-16LE, FE FF UTF-16BE; the
// mark is not part of the text. Without one the bytes are read in the system code page.
DecodedText DecodeByBom(const QByteArray& bytes);

QByteArray Encode(const QString& text, TextEncoding encoding, bool withBom);

// Date and time formatting with the classic pattern letters: yyyy, yy, mm (month,
// or minutes right after hh), dd, hh, nn, ss, zzz; "/" and ":" stand for themselves.
// Any other character is copied.
QString FormatDateTime(const QString& pattern, const QDateTime& when);

// The system's text for an errno value (strerror's, in the locale's encoding).
QString ErrnoText(int error);

} // namespace plat
