#pragma once
// The line syntax shared by the settings readers: "[Section]" headers, "key=value"
// lines and ";" comments.
#include <QString>

namespace plat::ini {

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key lines: the text after the first "=", trimmed
};

// Blank and control characters around the line, the name and the value are dropped.
// A header is "[" up to the last "]" on the line; a key line needs a name before its
// "="; everything else (comments, blank lines, lines without "=") is Other.
ParsedLine ParseLine(const QString& line);

bool SameName(const QString& a, const QString& b);

} // namespace plat::ini
