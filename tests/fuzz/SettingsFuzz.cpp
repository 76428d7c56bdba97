// The settings file reader and writer. The input is a section, a key, a value and a second
// section to watch, each followed by a 0x01 byte, then the file's bytes. After WriteString the
// key reads back what was written whenever the file format can hold it, and every other value
// that could be read before reads the same.
#include "platform/ini/ProfileFile.h"
#include "platform/text/Text.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <clocale>

namespace {

struct Snapshot {
    QStringList keys;
    QStringList values;
};

Snapshot Take(const plat::ProfileFile& ini, const QString& section) {
    Snapshot s;
    s.keys = ini.ReadSection(section);
    for (const QString& key : s.keys)
        s.values.append(ini.ReadString(section, key, QString()));
    return s;
}

bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool Trimmed(const QString& text) {
    return plat::TrimControl(text) == text;
}

// What a "section", "key=value" pair of lines can carry unchanged.
bool Holdable(const QString& section, const QString& key, const QString& value, bool utf16) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    if (!Trimmed(section) || !Trimmed(key) || !Trimmed(value) || key.isEmpty())
        return false;
    if (key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char(';')) ||
        key.startsWith(QLatin1Char('[')))
        return false;
    if (value.size() > plat::ProfileFile::kMaxValueLength)
        return false;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return false;
    return utf16 || plat::RepresentableInSystem(section + key + value);
}

const QString& FilePath() {
    static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    static QTemporaryDir dir(QStringLiteral("/dev/shm/morvexa-fuzz-XXXXXX"));
    static QTemporaryDir fallback;
    static const QString path = (dir.isValid() ? dir : fallback).filePath(QStringLiteral("config.ini"));
    (void)locale;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> fields = SplitFields(data, size, 5);
    const QString section = QString::fromUtf8(fields[0]);
    const QString key = QString::fromUtf8(fields[1]);
    const QString value = QString::fromUtf8(fields[2]);
    const QString watched = QString::fromUtf8(fields[3]);
    const QByteArray& bytes = fields[4];
    {
        QFile file(FilePath());
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }

    // The in-memory reader takes any file too.
    const plat::MemIniFile memory(FilePath());
    memory.ReadString(section, key, QString());

    plat::ProfileFile ini(FilePath());
    const Snapshot sameBefore = Take(ini, section);
    const Snapshot watchedBefore = Take(ini, watched);
    ini.WriteString(section, key, value);

    if (Holdable(section, key, value, bytes.startsWith("\xFF\xFE"))) {
        FUZZ_CHECK(ini.ReadString(section, key, QStringLiteral("\x01")) == value);
        FUZZ_CHECK(ini.ValueExists(section, key));
    }
    for (qsizetype i = 0; i < sameBefore.keys.size(); ++i) {
        if (sameBefore.keys[i].compare(key, Qt::CaseInsensitive) != 0)
            FUZZ_CHECK(ini.ReadString(section, sameBefore.keys[i], QStringLiteral("\x01")) ==
                       sameBefore.values[i]);
    }
    const bool watchedIsWritten = watched.compare(section, Qt::CaseInsensitive) == 0;
    for (qsizetype i = 0; i < watchedBefore.keys.size(); ++i) {
        if (!watchedIsWritten || watchedBefore.keys[i].compare(key, Qt::CaseInsensitive) != 0)
            FUZZ_CHECK(ini.ReadString(watched, watchedBefore.keys[i], QStringLiteral("\x01")) ==
                       watchedBefore.values[i]);
    }
    return 0;
}
