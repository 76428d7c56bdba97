#pragma once
// A sectioned settings file read and written with the classic profile-function rules:
// section and key names match without regard to letter case, blanks around a value are
// removed together with one pair of enclosing quotes, at most 2047 characters arrive.
// A file that starts with a UTF-16LE byte-order mark is read and written as UTF-16LE;
// any other file in the system code page (never as UTF-8 unless that is the locale's).
#include <QString>
#include <QStringList>

namespace plat {

// The integer rule of settings values: optional sign and decimal digits; a text longer
// than two characters beginning with "0x"/"0X", or one beginning with "$", is
// hexadecimal (32-bit, two's complement). Anything else, an empty text included, and a
// number outside the 32-bit range give the default.
int ParseIniInteger(const QString& text, int defaultValue);

class ProfileFile {
public:
    static constexpr int kMaxValueLength = 2047;

    explicit ProfileFile(QString path);

    const QString& path() const { return path_; }

    // The value, or the default when the file, section or key is missing.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Integer rule; any non-zero result is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // True when the key is listed in the section, also with an empty value.
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const; // key names in file order

    // Writes key=value: replaces the key's line, or appends it to its section, or
    // appends the section at the end; creates the file when missing. Throws
    // IniWriteError when the file cannot be written.
    void WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString path_;
};

// The in-memory reader: the whole file decoded as UTF-8 (a byte-order mark skipped),
// section and key names without regard to letter case, values trimmed. A missing file
// is an empty one; a file that exists but cannot be read throws FileOpenError.
class MemIniFile {
public:
    explicit MemIniFile(const QString& path);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;

private:
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    const Entry* find(const QString& section, const QString& key) const;
    QList<Entry> entries_;
};

} // namespace plat
