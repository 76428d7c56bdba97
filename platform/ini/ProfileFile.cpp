/*
 * Reads and edits a settings file on disk, holding nothing but its path between calls. Each read
 * or write loads the whole file into a fresh Document and makes one ScanSection pass over it, so
 * changes made by other programs are seen by the next call. The Document keeps raw bytes and
 * decodes a line just to parse it; WriteString replaces or inserts single lines and serializes the
 * others unchanged. ParseIniInteger is the number rule that MemIniFile shares.
 */
#include "platform/ini/ProfileFile.h"

#include "platform/files/Files.h"
#include "platform/ini/IniSyntax.h"
#include "platform/text/Exception.h"
#include "platform/text/IntegerText.h"
#include "platform/text/Text.h"

#include <QFileInfo>
#include <QStringConverter>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace plat {

namespace {

using ini::LineKind;

// One line of the file as stored: its bytes and its line break (empty on a last
// line without one). Lines that are not changed are written back byte for byte.
struct RawLine {
    QByteArray content;
    QByteArray eol;
};

struct Document {
    bool utf16 = false; // UTF-16LE with its byte-order mark, else the system code page
    QList<RawLine> lines;
    // A UTF-16 file's last byte when the units before it leave it alone: kept, but after every
    // line, so each unit written stays aligned and reads back.
    QByteArray strayByte;

    int unit() const { return utf16 ? 2 : 1; }

    QString decode(const QByteArray& bytes) const {
        if (!utf16)
            return DecodeSystem(bytes);
        // Each line is decoded on its own, and by default the decoder would swallow a U+FEFF at
        // the start of any of them. ConvertInitialBom keeps it as a character, so only parse()
        // decides where one is ignored.
        QStringDecoder decoder(QStringConverter::Utf16LE,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }

    QByteArray encode(const QString& text) const {
        return utf16 ? Encode(text, TextEncoding::Utf16LE, false) : EncodeSystem(text);
    }

    QByteArray crlf() const { return encode(QStringLiteral("\r\n")); }

    // The line parsed; a byte-order mark that a UTF-8 code page leaves on the first
    // line does not hide the header behind it.
    ini::ParsedLine parse(qsizetype index) const {
        QString text = decode(lines[index].content);
        if (index == 0 && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return ini::ParseLine(text);
    }

    QByteArray serialize() const {
        QByteArray out;
        // Load cut the mark off before splitting the lines, so it has to be put back here for the
        // next load to recognize the encoding.
        if (utf16)
            out += "\xFF\xFE";
        for (const RawLine& line : lines)
            out += line.content + line.eol;
        out += strayByte;
        return out;
    }
};

// Splits at CR LF, lone CR and lone LF, in units of one byte or one UTF-16 code unit.
QList<RawLine> SplitRawLines(const QByteArray& body, int unit) {
    // Whole units are compared, not bytes: in UTF-16LE the letter U+010A is stored as 0A 01, and a
    // byte search would take its first half for a line feed. For two-byte units the caller must
    // pass an even length.
    const auto unitAt = [&](qsizetype i) -> int {
        if (unit == 1)
            return static_cast<unsigned char>(body[i]);
        return static_cast<unsigned char>(body[i]) | (static_cast<unsigned char>(body[i + 1]) << 8);
    };
    QList<RawLine> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = body.size();
    while (i + unit <= n) {
        const int c = unitAt(i);
        if (c != '\r' && c != '\n') {
            i += unit;
            continue;
        }
        qsizetype end = i + unit;
        if (c == '\r' && end + unit <= n && unitAt(end) == '\n')
            end += unit;
        lines.append({body.mid(start, i - start), body.mid(i, end - i)});
        start = i = end;
    }
    // A body that ends in a break gets no extra empty line, and one that does not keeps its tail
    // with an empty eol. Joining all contents and breaks therefore gives the body back exactly.
    if (start < n)
        lines.append({body.mid(start), {}});
    return lines;
}

enum class LoadResult { Loaded, Missing, Failed };

// Expects a newly made Document and fills it only on Loaded. After Missing it is still empty and
// not UTF-16, which is how WriteString starts a new file in the system code page.
LoadResult Load(const QString& path, Document& doc, QString* error = nullptr) {
    const std::optional<QByteArray> bytes = ReadAllBytes(path, error);
    if (!bytes)
        return QFileInfo::exists(path) ? LoadResult::Failed : LoadResult::Missing;
    doc.utf16 = bytes->startsWith("\xFF\xFE");
    QByteArray body = doc.utf16 ? bytes->mid(2) : *bytes;
    if (doc.utf16 && body.size() % 2 != 0) {
        doc.strayByte = body.right(1);
        body.chop(1);
    }
    doc.lines = SplitRawLines(body, doc.unit());
    return LoadResult::Loaded;
}

// Where a section and one of its keys stand. Only the first section of the name counts.
struct Scan {
    // Indexes into Document::lines, -1 while not found. They hold only until a line is inserted or
    // removed.
    qsizetype header = -1;
    qsizetype lastKeyLine = -1;
    qsizetype keyLine = -1;
    QString keyName;
    QString value;
    QStringList keys;
};

Scan ScanSection(const Document& doc, const QString& section, const QString& key) {
    Scan scan;
    bool inside = false;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const ini::ParsedLine line = doc.parse(i);
        if (line.kind == LineKind::Section) {
            // Any next header ends the section, even one that repeats its name.
            if (inside)
                break;
            if (ini::SameName(line.name, section)) {
                inside = true;
                scan.header = i;
            }
            continue;
        }
        if (!inside || line.kind != LineKind::Key)
            continue;
        scan.lastKeyLine = i;
        scan.keys.append(line.name);
        // An empty key matches nothing, so ReadSection can pass one and just collect the names.
        // The first of duplicate keys is kept.
        if (scan.keyLine < 0 && !key.isEmpty() && ini::SameName(line.name, key)) {
            scan.keyLine = i;
            scan.keyName = line.name;
            scan.value = line.value;
        }
    }
    return scan;
}

// One pair of matching enclosing quotes goes, then the value is cut to what the
// classic 2048-character buffer holds.
QString ProfileValue(QString value) {
    // The size test stops a lone quote from counting as both ends of a pair. Quotes go before the
    // cut, so a quoted value of 2049 characters still delivers its inner 2047.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value.left(ProfileFile::kMaxValueLength);
}

bool CanOpenForWriting(const QString& path) {
    // Without O_CREAT or O_TRUNC the probe neither creates a file nor changes its content.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

[[noreturn]] void ThrowWriteError(const QString& path) {
    throw IniWriteError(QStringLiteral("Unable to write to %1").arg(path));
}

} // namespace

int ParseIniInteger(const QString& text, int defaultValue) {
    QStringView digits(text);
    bool hex = false;
    // "0x" alone is too short for this branch and fails later as a decimal, giving the default. A
    // sign is not accepted before a hexadecimal prefix: "-0x10" also gives the default.
    if (digits.size() > 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X')) {
        digits = digits.mid(2);
        hex = true;
    } else if (digits.startsWith(u'$')) {
        digits = digits.mid(1);
        hex = true;
    }

    if (hex) {
        if (digits.isEmpty())
            return defaultValue;
        quint64 value = 0;
        for (const QChar c : digits) {
            const int d = HexDigit(c.unicode());
            if (d < 0)
                return defaultValue;
            value = value * 16 + static_cast<quint64>(d);
            // Checked after every digit, so the 64-bit value cannot wrap however long the text is.
            // "0xFFFFFFFF" passes and becomes -1 in the cast below.
            if (value > 0xFFFFFFFFull)
                return defaultValue;
        }
        return static_cast<int>(static_cast<quint32>(value));
    }

    bool negative = false;
    if (!digits.isEmpty() && (digits[0] == u'+' || digits[0] == u'-')) {
        negative = digits[0] == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return defaultValue;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return defaultValue;
        value = value * 10 + (c.unicode() - u'0');
        // Lets 2147483648 through because "-2147483648" is valid; without a minus sign the check
        // after the loop rejects it.
        if (value > 2147483648LL)
            return defaultValue;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return defaultValue;
    return static_cast<int>(value);
}

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {}

QString ProfileFile::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    Document doc;
    // A file that exists but cannot be read gives the default too; reads do not throw for it.
    if (Load(path_, doc) != LoadResult::Loaded)
        return defaultValue;
    const Scan scan = ScanSection(doc, section, key);
    if (scan.keyLine < 0)
        return defaultValue;
    return ProfileValue(scan.value);
}

int ProfileFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    // The null text stands for a missing key and parses to the default, so a key with an empty
    // value gives the default as well.
    return ParseIniInteger(ReadString(section, key, QString()), defaultValue);
}

bool ProfileFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    // Words are not understood: "true" or "yes" is no integer and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool ProfileFile::ValueExists(const QString& section, const QString& key) const {
    Document doc;
    if (Load(path_, doc) != LoadResult::Loaded)
        return false;
    return ScanSection(doc, section, key).keyLine >= 0;
}

QStringList ProfileFile::ReadSection(const QString& section) const {
    Document doc;
    if (Load(path_, doc) != LoadResult::Loaded)
        return {};
    return ScanSection(doc, section, QString()).keys;
}

void ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Document doc;
    const LoadResult loaded = Load(path_, doc);
    // A file that is there but cannot be read is never replaced: its content would be lost.
    if (loaded == LoadResult::Failed)
        ThrowWriteError(path_);
    // Probed only for a file that was loaded: the open fails on a missing one, which would prevent
    // its creation.
    if (loaded == LoadResult::Loaded && !CanOpenForWriting(path_))
        ThrowWriteError(path_);

    const Scan scan = ScanSection(doc, section, key);
    const QByteArray crlf = doc.crlf();
    // Gives the line before an insertion a break if it has none, else "x=1" at the end of the file
    // would run into the new text. In an empty document the index is -1 and nothing is done.
    const auto endLastLine = [&](qsizetype index) {
        if (index >= 0 && doc.lines[index].eol.isEmpty())
            doc.lines[index].eol = crlf;
    };

    if (scan.keyLine >= 0) {
        RawLine& line = doc.lines[scan.keyLine];
        // The file's own spelling of the key stays: writing "KEY" over "Key = 1" gives "Key=" and
        // the value. An existing break is kept, so a line ending in LF still does.
        line.content = doc.encode(scan.keyName + u'=' + value);
        if (line.eol.isEmpty())
            line.eol = crlf;
    } else if (scan.header >= 0) {
        // Placing the key after the last key line, not at the section's end, leaves the blank
        // lines or comments before the next header where they were.
        const qsizetype after = scan.lastKeyLine >= 0 ? scan.lastKeyLine : scan.header;
        endLastLine(after);
        doc.lines.insert(after + 1, {doc.encode(key + u'=' + value), crlf});
    } else {
        endLastLine(doc.lines.size() - 1);
        doc.lines.append({doc.encode(u'[' + section + u']'), crlf});
        doc.lines.append({doc.encode(key + u'=' + value), crlf});
    }

    if (!WriteFileAtomic(path_, doc.serialize()))
        ThrowWriteError(path_);
}

} // namespace plat
