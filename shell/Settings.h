#pragma once
// The section HTML and the window position; the protected settings with them.
#include "core/ProtectedSettings.h"

#include <QString>

class TForm1;

// The section HTML of config.ini.
struct HtmlSettings {
    QString RangeStart, RangeEnd, RowStart, RowEnd, ColStart, ColEnd;
};

// Reads the section HTML of the file (all six texts emptied first); false when the file
// does not exist. Throws plat::FileOpenError when it exists but cannot be read.
bool LoadHtmlSettings(HtmlSettings& html, const QString& path);

// Writes Top, Left, Width and Height to the section Position; nothing without a
// settings object. Throws plat::IniWriteError when the file cannot be written.
void SaveWindowPosition(TForm1* form);
