#pragma once
// The text file that SavePDFText writes.
#include <QString>

// The text as lines, split at CR LF, LF or CR, each ended by CR LF, the last included; a
// line break at the very end makes no empty last line, and an empty text stays empty.
QString PdfTextFileContent(const QString& text);

// Writes the content of the text in UTF-8, without a byte-order mark, atomically (a failed
// write leaves an earlier file as it was); "\" in the path counts as "/" and a relative path
// counts from the current folder. Answers the number of UTF-16 units written. Throws
// plat::Exception naming the file when it cannot be written.
qsizetype WritePdfTextFile(const QString& path, const QString& text);
