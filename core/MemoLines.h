#pragma once
// The hidden message memo keeps a bounded amount of text: at most kMemoMaxLines lines, each
// of at most kMemoLineChars characters before the note of its full length.
#include <QString>
#include <QStringView>
#include <initializer_list>

inline constexpr int kMemoMaxLines = 1000;
inline constexpr qsizetype kMemoLineChars = 1000;

// The line as the memo shows it: itself when short enough, else its head and its length
// ("... (N characters)").
QString MemoLine(const QString& line);
// The same for the line the pieces make in order, joining no more of them than is shown.
QString MemoLine(std::initializer_list<QStringView> pieces);
