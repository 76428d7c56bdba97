/*
 * Reads a ZIP archive's directory and unpacks single entries to disk under size limits. Open keeps
 * the descriptor and file size, then ReadCentralDirectory fills entries_ and directoryOffset_,
 * which Extract and Inflate rely on, so a successful Open must come first. Extract checks an
 * entry's name, kind and declared size before it touches the target folder, then has Inflate
 * stream the data into a part file that is renamed once complete. File reads go through ReadAt,
 * which checks their bounds. extracted_ carries the inflated bytes from one Extract to the next,
 * for the limit on the total.
 */
#include "platform/zip/ZipReader.h"

#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "platform/zip/Deflate64.h"
#include "platform/zip/RawInflate.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace plat::zip {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kLocator64Sig = 0x07064b50;
// These three sizes cover only the fixed part of each record; names, extra fields and comments of
// variable length follow it.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;

[[noreturn]] void Damaged(const QString& what) {
    throw Exception(QStringLiteral("Damaged ZIP archive: ") + what);
}

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Little-endian: the bytes 50 4B 03 04 give 0x04034b50, which is kLocalSig. Each byte is widened
// to unsigned before the shift, so a top byte of 0x80 or more never reaches a sign bit.
std::uint32_t U32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint64_t U64(const unsigned char* p) {
    return std::uint64_t(U32(p)) | (std::uint64_t(U32(p + 4)) << 32);
}

// For messages only: bytes that are not UTF-8 turn into replacement characters here, so the result
// must not be used as a path.
QString NameOf(const Entry& entry) {
    return QString::fromUtf8(entry.rawName);
}

// Replaces the 32-bit fields that hold 0xFFFFFFFF by the values of the Zip64 extra field.
void ApplyZip64Extra(Entry& entry, const unsigned char* extra, std::size_t size, bool offsetMax) {
    // Both flags are taken before a field is overwritten, since they decide which values the extra
    // field holds. The caller passes offsetMax in the same way.
    const bool usizeMax = entry.uncompressedSize == 0xFFFFFFFFu;
    const bool csizeMax = entry.compressedSize == 0xFFFFFFFFu;
    std::size_t pos = 0;
    while (pos + 4 <= size) {
        const std::uint16_t id = U16(extra + pos);
        const std::uint16_t len = U16(extra + pos + 2);
        // The header's 4 bytes and the declared length must both fit. With size 20 and pos 8, a
        // len of 8 ends exactly at 20 and passes, while 9 is refused.
        if (pos + 4 + len > size)
            Damaged(QStringLiteral("extra field of \"%1\" runs past its end").arg(NameOf(entry)));
        if (id == 0x0001) {
            const unsigned char* p = extra + pos + 4;
            std::size_t left = len;
            auto take = [&](std::uint64_t& field) {
                if (left < 8)
                    Damaged(QStringLiteral("Zip64 field of \"%1\" is too short").arg(NameOf(entry)));
                field = U64(p);
                p += 8;
                left -= 8;
            };
            // The block holds 8-byte values only for the saturated fields, in this fixed order. If
            // the uncompressed size and the offset are saturated but the compressed size is not,
            // the first 8 bytes are the size and the next 8 the offset; reordering these calls
            // would mix the values up.
            if (usizeMax)
                take(entry.uncompressedSize);
            if (csizeMax)
                take(entry.compressedSize);
            if (offsetMax)
                take(entry.localHeaderOffset);
            return;
        }
        pos += 4 + len;
    }
    // A saturated field without a Zip64 block has no known value. An entry with no saturated field
    // passes whether or not it has extra data.
    if (usizeMax || csizeMax || offsetMax)
        Damaged(QStringLiteral("\"%1\" lacks its Zip64 sizes").arg(NameOf(entry)));
}

class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int get() const { return fd_; }
    // Closes early so that the caller can see the result. The descriptor is forgotten even when
    // close fails, so the destructor cannot close a number that has been reused since.
    int close() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

  private:
    int fd_;
};

// Creates the folders of the relative path below the base, one level at a time; a link or a
// file in the way is refused, so nothing is ever written outside the base. Each folder made is
// added to `made`, parents first, also when a later one fails.
void MakeFolders(const QString& base, const QStringList& segments, QStringList& made) {
    QString path = base;
    for (const QString& segment : segments) {
        path += u'/' + segment;
        const QByteArray native = QFile::encodeName(path);
        // mkdir itself tells whether the folder is new, and only new ones go into made; a folder
        // that was there before is therefore never removed by RemoveFolders.
        if (::mkdir(native.constData(), 0755) == 0) {
            made.append(path);
            continue;
        }
        if (errno != EEXIST)
            throw Exception(QStringLiteral("Cannot create folder \"%1\". %2").arg(path, ErrnoText(errno)));
        struct stat st {};
        // lstat does not follow links, so a link to a folder counts as something else and is
        // refused.
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw Exception(QStringLiteral("Cannot create folder \"%1\": something else is there").arg(path));
    }
}

// Removes the folders, last made first; one that is no longer empty stays.
void RemoveFolders(const QStringList& made) {
    // Children come after their parents in made, so going backwards empties each parent before its
    // own turn. Failures of rmdir are ignored.
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        ::rmdir(QFile::encodeName(*it).constData());
}

// A new file "<folder>/.zip-part-<random>" for the entry's bytes until they are complete; its
// path goes to `path`.
int CreatePartFile(const QString& folder, QString& path) {
    for (;;) {
        path = folder + QStringLiteral("/.zip-part-%1")
                            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        // O_EXCL makes the call fail if the name exists, even as a link, so an existing file is
        // never opened. Only that case draws a new name; other errors return -1 with errno left
        // for the caller's message.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

} // namespace

namespace {

// The relative path of the name, or nullopt with the reason in fault.
std::optional<QString> ParseEntryPath(const QString& name, QString& fault) {
    // A zero character would end the path early in the system calls: "a", zero, "b" would open
    // "a".
    if (name.isEmpty() || name.contains(QChar(0))) {
        fault = QStringLiteral("the name is no path");
        return std::nullopt;
    }
    // Besides a leading slash of either kind, a drive prefix is refused, with or without a slash
    // after it: both "C:\x" and "C:x".
    if (name.startsWith(u'/') || name.startsWith(u'\\') ||
        (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter() && name.at(0).unicode() < 128)) {
        fault = QStringLiteral("the name is absolute");
        return std::nullopt;
    }
    QString unified = name;
    // Must come before the split, so that "..\x" is seen as a ".." segment too.
    unified.replace(u'\\', u'/');
    QStringList kept;
    for (const QString& segment : unified.split(u'/')) {
        // Refused wherever it stands, even if the path would stay inside, as in "a/../b". Empty
        // and "." segments are merely dropped: "a\.\b//c.txt" becomes "a/b/c.txt".
        if (segment == QLatin1String("..")) {
            fault = QStringLiteral("the name leads outside the folder");
            return std::nullopt;
        }
        if (!segment.isEmpty() && segment != QLatin1String("."))
            kept.append(segment);
    }
    if (kept.isEmpty()) {
        fault = QStringLiteral("the name is no path");
        return std::nullopt;
    }
    return kept.join(u'/');
}

// The length of the valid UTF-8 sequence of a non-control character at p (at most end - p
// bytes), or 0.
int Utf8SequenceAt(const unsigned char* p, const unsigned char* end) {
    // The caller guarantees p < end. Lead bytes C0 and C1 could only start overlong forms and F5
    // upwards only codes past 0x10FFFF, so they fall through to 0, as do ASCII and stray
    // continuation bytes.
    const unsigned char b = *p;
    int length = 0;
    char32_t code = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Refuses characters spelt with more bytes than they need: E0 80 AF decodes to 0x2F, below
    // 0x800, and yields 0. Two-byte forms need no test because the lead byte starts at C2.
    const bool shortest = length == 2 || (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool control = code >= 0x80 && code <= 0x9F;
    return shortest && !surrogate && code <= 0x10FFFF && !control ? length : 0;
}

} // namespace

std::optional<QString> RelativeEntryPath(const QString& name) {
    QString fault;
    return ParseEntryPath(name, fault);
}

// Empty when the name is a usable path, because ParseEntryPath writes a reason only where it
// returns nullopt.
QString EntryPathFault(const QString& name) {
    QString fault;
    ParseEntryPath(name, fault);
    return fault;
}

// Makes a raw name printable without losing bytes: a, quote, 0A, FF becomes a\"\x0A\xFF. The
// backslash is escaped as well, so a literal "\x" in a name cannot be confused with an escaped
// byte.
QString EscapedEntryName(const QByteArray& rawName) {
    QString text;
    text.reserve(rawName.size());
    const auto* p = reinterpret_cast<const unsigned char*>(rawName.constData());
    const auto* end = p + rawName.size();
    while (p < end) {
        if (*p == '\\' || *p == '"') {
            text += u'\\';
            text += QLatin1Char(static_cast<char>(*p++));
        } else if (*p >= 0x20 && *p < 0x7F) {
            text += QLatin1Char(static_cast<char>(*p++));
        } else if (const int length = Utf8SequenceAt(p, end)) {
            text += QString::fromUtf8(reinterpret_cast<const char*>(p), length);
            p += length;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            text += QStringLiteral("\\x");
            text += QLatin1Char(kHex[*p >> 4]);
            // Only this second digit advances p, so both digits come from the same byte. A broken
            // sequence thus costs one byte, and the next one is examined afresh.
            text += QLatin1Char(kHex[*p++ & 0x0F]);
        }
    }
    return text;
}

ZipReader::ZipReader(Limits limits) : limits_(limits) {}

ZipReader::~ZipReader() {
    Close();
}

// May be called repeatedly: fd_ is -1 afterwards, so the descriptor is closed once. Clearing
// entries_ ends the life of references handed out by At.
void ZipReader::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    entries_.clear();
    size_ = 0;
    directoryOffset_ = 0;
}

const Entry& ZipReader::At(int index) const {
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("ZIP entry index %1 out of range").arg(index));
    return entries_[static_cast<std::size_t>(index)];
}

void ZipReader::ReadAt(std::uint64_t offset, void* buf, std::size_t size) const {
    // Written with a subtraction because offset may be a 64-bit value taken from the archive, and
    // offset + size could wrap. With size_ 100 and offset 90, 10 bytes pass and 11 are refused.
    if (offset > size_ || size > size_ - offset)
        Damaged(QStringLiteral("a record lies past the end of the file"));
    auto* p = static_cast<char*>(buf);
    while (size > 0) {
        // pread may deliver less than asked, hence the loop, and it leaves the descriptor's file
        // position alone.
        const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Exception(QStringLiteral("Cannot read the ZIP archive. %1").arg(ErrnoText(errno)));
        // The range was checked against the size taken in Open, so an end of file here means the
        // file has become shorter since.
        if (n == 0)
            Damaged(QStringLiteral("the file ended early"));
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
}

void ZipReader::Open(const QString& path) {
    Close();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, ErrnoText(errno)));
    // Stored before the checks, so that the Close in the handler releases it. A failed Open leaves
    // the reader empty, without the archive it held before.
    fd_ = fd;
    try {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            throw Exception(QStringLiteral("\"%1\" is not a regular file").arg(path));
        if (st.st_size > limits_.maxArchiveBytes) {
            throw Exception(QStringLiteral("ZIP archive larger than the limit of %1 bytes: %2 bytes")
                                .arg(limits_.maxArchiveBytes)
                                .arg(st.st_size));
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
        ReadCentralDirectory();
    } catch (...) {
        Close();
        throw;
    }
}

void ZipReader::ReadCentralDirectory() {
    if (size_ < kEndSize)
        throw Exception(QStringLiteral("Not a ZIP archive: too short for an end of central directory"));
    // The end record is 22 bytes plus a comment of at most 65535, so it must start within the last
    // 65557 bytes.
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size_, kEndSize + 65535));
    std::vector<unsigned char> tail(tailSize);
    ReadAt(size_ - tailSize, tail.data(), tailSize);
    std::size_t endPos = tailSize; // not found
    // Searches backwards so that the last fitting record wins. The first i tried is tailSize - 22,
    // the last place where a whole record fits; a file of exactly 22 bytes is tried at 0 only. The
    // comment length must fit too, which weeds out chance signatures, while bytes after the
    // comment are tolerated.
    for (std::size_t i = tailSize - kEndSize + 1; i-- > 0;) {
        if (U32(&tail[i]) == kEndSig && i + kEndSize + U16(&tail[i + 20]) <= tailSize) {
            endPos = i;
            break;
        }
    }
    if (endPos == tailSize)
        throw Exception(QStringLiteral("Not a ZIP archive: no end of central directory found"));
    const unsigned char* end = &tail[endPos];
    const std::uint64_t endOffset = size_ - tailSize + endPos;
    const std::uint16_t disk = U16(end + 4), cdDisk = U16(end + 6);
    std::uint64_t diskEntries = U16(end + 8), total = U16(end + 10);
    std::uint64_t cdSize = U32(end + 12), cdOffset = U32(end + 16);

    // Saturated fields hint at Zip64, whose 20-byte locator stands right before the end record.
    // Without its signature the plain values are kept, since an archive may really have 65535
    // entries.
    if (total == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) {
        unsigned char locator[20];
        if (endOffset < sizeof locator)
            Damaged(QStringLiteral("the Zip64 locator is missing"));
        ReadAt(endOffset - sizeof locator, locator, sizeof locator);
        if (U32(locator) == kLocator64Sig) {
            unsigned char end64[56];
            // The locator's offset comes straight from the file; ReadAt refuses one that lies
            // outside it.
            ReadAt(U64(locator + 8), end64, sizeof end64);
            if (U32(end64) != kEnd64Sig)
                Damaged(QStringLiteral("the Zip64 end of central directory is missing"));
            diskEntries = U64(end64 + 24);
            total = U64(end64 + 32);
            cdSize = U64(end64 + 40);
            cdOffset = U64(end64 + 48);
        }
    }
    if (disk != 0 || cdDisk != 0 || diskEntries != total)
        throw Exception(QStringLiteral("ZIP archives split over several volumes are not supported"));
    // The directory must end at or before the end record. This also bounds the buffer allocated
    // below by the size of the file.
    if (cdOffset > endOffset || cdSize > endOffset - cdOffset)
        Damaged(QStringLiteral("the central directory lies outside the file"));
    // Keeps a made-up count from driving the reserve below: a directory of 4600 bytes holds at
    // most 100 entries of 46 bytes.
    if (total > cdSize / kCentralSize)
        Damaged(QStringLiteral("the central directory is too small for %1 entries").arg(total));

    std::vector<unsigned char> cd(static_cast<std::size_t>(cdSize));
    ReadAt(cdOffset, cd.data(), cd.size());
    directoryOffset_ = cdOffset;
    entries_.reserve(static_cast<std::size_t>(total));
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < total; ++i) {
        // pos never exceeds cd.size(), because the length check further down covers everything
        // added to it, so the subtraction cannot wrap.
        if (cd.size() - pos < kCentralSize || U32(&cd[pos]) != kCentralSig)
            Damaged(QStringLiteral("central directory entry %1 is broken").arg(i));
        const unsigned char* h = &cd[pos];
        Entry e;
        const std::uint16_t madeBy = U16(h + 4);
        e.flags = U16(h + 8);
        e.method = U16(h + 10);
        e.crc32 = U32(h + 16);
        e.compressedSize = U32(h + 20);
        e.uncompressedSize = U32(h + 24);
        const std::size_t nameLen = U16(h + 28), extraLen = U16(h + 30), commentLen = U16(h + 32);
        const std::uint32_t external = U32(h + 38);
        e.localHeaderOffset = U32(h + 42);
        if (cd.size() - pos - kCentralSize < nameLen + extraLen + commentLen)
            Damaged(QStringLiteral("central directory entry %1 runs past the directory").arg(i));
        e.rawName =
            QByteArray(reinterpret_cast<const char*>(h + kCentralSize), static_cast<qsizetype>(nameLen));
        e.utf8Flag = (e.flags & 0x0800) != 0;
        // The last argument is evaluated from the 32-bit offset before the call can replace it by
        // the 64-bit one.
        ApplyZip64Extra(e, h + kCentralSize + nameLen, extraLen, e.localHeaderOffset == 0xFFFFFFFFu);
        e.isDirectory = e.rawName.endsWith('/');
        const unsigned hostSystem = madeBy >> 8;
        // The upper half of the external attributes is a Unix file mode only when the host system
        // byte is 3, so other hosts' bits are not read as a link.
        e.isSymbolicLink = hostSystem == 3 && ((external >> 16) & S_IFMT) == S_IFLNK;
        entries_.push_back(std::move(e));
        pos += kCentralSize + nameLen + extraLen + commentLen;
    }
}

void ZipReader::Inflate(const Entry& entry, int outFd, const QString& name) {
    unsigned char local[kLocalSize];
    ReadAt(entry.localHeaderOffset, local, sizeof local);
    if (U32(local) != kLocalSig)
        Damaged(QStringLiteral("the local header of \"%1\" is missing").arg(name));
    // The name and extra lengths are taken from the local header, as its extra field may differ
    // from the directory's. A header at 1000 with a name of 8 and an extra field of 28 puts the
    // data at 1000 + 30 + 8 + 28 = 1066.
    const std::uint64_t dataStart = entry.localHeaderOffset + kLocalSize + U16(local + 26) + U16(local + 28);
    if (dataStart > directoryOffset_ || entry.compressedSize > directoryOffset_ - dataStart)
        Damaged(QStringLiteral("the data of \"%1\" runs into the central directory").arg(name));

    std::uint64_t readPos = dataStart;
    std::uint64_t unread = entry.compressedSize;
    // Hands out no more than the entry's compressed bytes and then returns 0, which ByteSource
    // defines as the end of input, so an inflater cannot read on into the next record.
    const ByteSource in = [&](unsigned char* buf, std::size_t max) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(max, unread));
        if (n > 0)
            ReadAt(readPos, buf, n);
        readPos += n;
        unread -= n;
        return n;
    };
    // The entry stops the moment it passes its declared size, which Extract has held to the
    // entry limit and to what is left of the limit in all: the sink never writes past it.
    const auto declared = static_cast<qint64>(entry.uncompressedSize);
    qint64 written = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const ByteSink out = [&](const unsigned char* data, std::size_t size) {
        // Tested before the write: with 100 bytes declared and 90 written, a block of 10 passes
        // and one of 11 throws with nothing of it on disk.
        if (static_cast<qint64>(size) > declared - written) {
            Damaged(QStringLiteral("\"%1\" inflates past the %2 bytes its header gives")
                        .arg(name)
                        .arg(entry.uncompressedSize));
        }
        crc = crc32(crc, data, static_cast<uInt>(size));
        if (!WriteAllToFd(outFd, reinterpret_cast<const char*>(data), size))
            throw Exception(QStringLiteral("Cannot write \"%1\". %2").arg(name, ErrnoText(errno)));
        written += static_cast<qint64>(size);
    };

    switch (entry.method) {
    case 0: {
        std::vector<unsigned char> buf(65536);
        // Stored data is copied through the same sink, so the size and CRC checks hold for it as
        // well.
        while (const std::size_t n = in(buf.data(), buf.size()))
            out(buf.data(), n);
        break;
    }
    case 8:
        InflateRaw(in, out);
        break;
    case 9:
        InflateDeflate64(in, out);
        break;
    default:
        throw Exception(
            QStringLiteral("ZIP entry \"%1\" uses compression method %2, which is not supported (only "
                           "stored, Deflate and Deflate64 are)")
                .arg(name)
                .arg(entry.method));
    }
    // Added before the two checks below, so an entry that fails either of them still counts
    // towards the total.
    extracted_ += written;
    // The sink has ruled out too many bytes, so this catches data that ends short of the declared
    // size.
    if (static_cast<std::uint64_t>(written) != entry.uncompressedSize)
        Damaged(QStringLiteral("\"%1\" inflates to %2 bytes, not the %3 its header gives")
                    .arg(name)
                    .arg(written)
                    .arg(entry.uncompressedSize));
    if (crc != entry.crc32)
        Damaged(QStringLiteral("CRC mismatch in \"%1\"").arg(name));
}

QString ZipReader::Extract(int index, const QString& folder) {
    const Entry& entry = At(index);
    // The name is decoded strictly, without replacement characters, so a name with broken bytes is
    // refused instead of being written under an altered one.
    const auto decoded = DecodeUtf8Strict(entry.rawName, false);
    if (!decoded)
        throw Exception(
            QStringLiteral("ZIP entry name \"%1\" is not valid UTF-8").arg(EscapedEntryName(entry.rawName)));
    const QString& name = *decoded;
    const auto relative = RelativeEntryPath(name);
    if (!relative)
        throw Exception(QStringLiteral("ZIP entry \"%1\" would be written outside its folder").arg(name));
    if (entry.isSymbolicLink)
        throw Exception(QStringLiteral("ZIP entry \"%1\" is a symbolic link").arg(name));
    if (entry.flags & 0x0001)
        throw Exception(QStringLiteral("ZIP entry \"%1\" is encrypted").arg(name));

    QString base = folder;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    // Folders made here are not entered in made, so they stay when the extraction fails later.
    if (!ForceDirectories(base))
        throw Exception(QStringLiteral("Cannot create folder \"%1\". %2").arg(base, ErrnoText(errno)));
    QStringList segments = relative->split(u'/');
    QStringList made;
    if (entry.isDirectory) {
        try {
            MakeFolders(base, segments, made);
        } catch (...) {
            RemoveFolders(made);
            throw;
        }
        return base + u'/' + *relative;
    }
    segments.removeLast(); // the file's own name
    if (entry.uncompressedSize > static_cast<std::uint64_t>(limits_.maxEntryBytes)) {
        throw Exception(QStringLiteral("ZIP entry \"%1\" inflates past the limit of %2 bytes")
                            .arg(name)
                            .arg(limits_.maxEntryBytes));
    }
    // Compares with what is left: with a limit of 1000 and 900 extracted, an entry of 100 passes
    // and one of 101 is refused. Entries admitted this way cannot push extracted_ past the limit,
    // so the difference does not go negative.
    if (entry.uncompressedSize > static_cast<std::uint64_t>(limits_.maxTotalBytes - extracted_)) {
        throw Exception(QStringLiteral("ZIP archive inflates past the limit of %1 bytes in all")
                            .arg(limits_.maxTotalBytes));
    }
    // The entry is written into a file of its own beside the target and put in its place when
    // complete: a failure leaves the folder as it was (the part file and the folders made for
    // the entry removed), and a link or another name of the target is never written through.
    QString part;
    try {
        MakeFolders(base, segments, made);
        const QString target = base + u'/' + *relative;
        struct stat st {};
        if (::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // lstat succeeded, so errno is set by hand to give the message below a fitting reason.
            errno = ELOOP;
            throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(target, ErrnoText(errno)));
        }
        // The part file lies in the target's own folder because rename works only within one file
        // system. The closer lives inside the try block, so on a throw the file is closed before
        // the handler unlinks it.
        FdCloser out(CreatePartFile(QFileInfo(target).path(), part));
        if (out.get() < 0) {
            const QString error = ErrnoText(errno);
            // CreatePartFile fills in the path even when it fails; clearing it tells the handler
            // that there is no file of ours to unlink.
            part.clear();
            throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(target, error));
        }
        Inflate(entry, out.get(), name);
        // Some write errors surface only at close, so its result is checked before the file takes
        // the target's name.
        if (out.close() != 0)
            throw Exception(QStringLiteral("Cannot write \"%1\". %2").arg(target, ErrnoText(errno)));
        // Replaces an existing file in one step: other processes see the old content or the
        // complete new one.
        if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
            throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(target, ErrnoText(errno)));
        return target;
    } catch (...) {
        if (!part.isEmpty())
            ::unlink(QFile::encodeName(part).constData());
        // Runs after the unlink, since rmdir would fail on a folder that still held the part file.
        RemoveFolders(made);
        throw;
    }
}

} // namespace plat::zip
