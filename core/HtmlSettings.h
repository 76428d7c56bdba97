#pragma once
// The section HTML of config.ini, read with its own reader.
#include <QString>

struct HtmlSettings {
    QString RangeStart, RangeEnd, RowStart, RowEnd, ColStart, ColEnd;
};

// Reads the section HTML of the file (all six texts emptied first); false when the file
// does not exist. Throws plat::FileOpenError when it exists but cannot be read.
bool LoadHtmlSettings(HtmlSettings& html, const QString& path);
