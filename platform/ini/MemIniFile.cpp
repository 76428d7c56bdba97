/*
 * Reads a settings file once, in the constructor, into a flat list of section, key and value
 * entries; later lookups search that list and never touch the disk again. Because sections are not
 * kept as units, two sections of the same name act as one here, unlike in ProfileFile, where the
 * first alone counts.
 */
#include "platform/files/Files.h"
#include "platform/ini/IniSyntax.h"
#include "platform/ini/ProfileFile.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <QFileInfo>
#include <QStringConverter>
#include <optional>

namespace plat {

MemIniFile::MemIniFile(const QString& path) {
    QString error;
    const std::optional<QByteArray> bytes = ReadAllBytes(path, &error);
    if (!bytes) {
        // Asked only after the read has failed, to tell a missing file, which leaves the list
        // empty, from an unreadable one.
        if (!QFileInfo::exists(path))
            return;
        throw FileOpenError(QStringLiteral("Cannot open file \"%1\". %2.").arg(path, error));
    }
    // Lenient UTF-8: invalid bytes become replacement characters; a leading
    // byte-order mark is skipped.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(*bytes);

    QString section;
    // A flag rather than a test for an empty section name, since "[]" is a valid header with an
    // empty name. Keys before the first header are dropped.
    bool inSection = false;
    for (const QString& raw : SplitLines(text)) {
        const ini::ParsedLine line = ini::ParseLine(raw);
        if (line.kind == ini::LineKind::Section) {
            section = line.name;
            inSection = true;
        } else if (line.kind == ini::LineKind::Key && inSection) {
            entries_.append({section, line.name, line.value});
        }
    }
}

const MemIniFile::Entry* MemIniFile::find(const QString& section, const QString& key) const {
    // Duplicates stay in the list, so file order decides: the first match wins.
    for (const Entry& entry : entries_) {
        if (ini::SameName(entry.section, section) && ini::SameName(entry.key, key))
            return &entry;
    }
    return nullptr;
}

QString MemIniFile::ReadString(const QString& section, const QString& key,
                               const QString& defaultValue) const {
    const Entry* entry = find(section, key);
    return entry ? entry->value : defaultValue;
}

int MemIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    return ParseIniInteger(ReadString(section, key, QString()), defaultValue);
}

bool MemIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool MemIniFile::ValueExists(const QString& section, const QString& key) const {
    return find(section, key) != nullptr;
}

} // namespace plat
