#pragma once
// Protected settings, the section HTML and the window position.
#include <QString>

class TForm1;

constexpr const char* kDefaultEntropy = "PinLeaf_71539860_4";
constexpr const char* kProtectAppName = "morvexa";

// Decrypts a protected setting (Base64 of a sealed UTF-16LE secret) into target; the
// target keeps its value and false is returned when it cannot be decrypted. Never
// throws and logs nothing.
bool DecryptSetting(const QString& protectedText, QString& target, const QString& entropy);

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
