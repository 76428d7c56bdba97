#pragma once
// Whole-file text reading and writing, and the two text splitters.
#include <QString>
#include <QStringList>

// The file decoded as UTF-8 (a byte-order mark skipped), every line ended by CR LF;
// empty text when the file is missing, unreadable or not valid UTF-8.
QString ReadTextFile(const QString& path);
// The whole file's bytes; throws plat::FileOpenError ("Cannot open file ...") when it
// cannot be read.
QByteArray ReadFileBytesOrThrow(const QString& path);
// The whole file as UTF-8 (a byte-order mark skipped, invalid bytes replaced); throws
// plat::FileOpenError when it cannot be read.
QString ReadUtf8FileOrThrow(const QString& path);

// Creates or replaces the file: UTF-8 byte-order mark, then the text. False on failure.
bool WriteTextFile(const QString& path, const QString& text);

// Field n (from 0) of the text split at the delimiter; line breaks inside a field
// survive. Empty text when there is no such field.
QString GetDelimitedField(const QString& text, const QString& delimiter, int n);
// The pieces between delimiters, empty pieces included; no pieces for an empty text
// or an empty delimiter.
QStringList SplitText(const QString& text, const QString& delimiter);
