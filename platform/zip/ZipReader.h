#pragma once
// A ZIP archive reader: the central directory (Zip64 included) of a single-volume archive, and
// extraction of stored, Deflate (zlib raw inflate) and Deflate64 entries with their CRC and size
// checked. Limits bound the archive's size, each entry's inflated size and the bytes one reader
// extracts in all. Every failure throws plat::Exception with a message that names the fault;
// damaged data never crashes the reader.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace plat::zip {

struct Limits {
    qint64 maxArchiveBytes = qint64(256) << 20;
    qint64 maxEntryBytes = qint64(256) << 20;
    qint64 maxTotalBytes = qint64(1) << 30;
};

struct Entry {
    QByteArray rawName; // the stored name, bytes as in the central directory
    bool utf8Flag = false;
    std::uint16_t method = 0; // 0 stored, 8 Deflate, 9 Deflate64
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
    bool isDirectory = false;    // the name ends in "/"
    bool isSymbolicLink = false; // made on Unix with the file type of a symbolic link
};

// The relative path of an entry name inside an extraction folder, "/" between its segments ("\"
// counts as a separator too); nullopt for a name that would leave the folder or is no path: an
// empty name, a NUL character, a leading "/" or "\", a drive letter and a colon, or a ".."
// segment. Empty and "." segments are dropped.
std::optional<QString> RelativeEntryPath(const QString& name);

// Why RelativeEntryPath refuses the name ("the name is absolute", ...); empty when it does not.
QString EntryPathFault(const QString& name);

// The stored name for a message: valid UTF-8 as its characters, other bytes and control
// characters as \xNN, a backslash as \\ and a double quote as \".
QString EscapedEntryName(const QByteArray& rawName);

class ZipReader {
  public:
    explicit ZipReader(Limits limits = {});
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive and reads its central directory.
    void Open(const QString& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    int Count() const { return static_cast<int>(entries_.size()); }
    const Entry& At(int index) const;

    // Writes the entry below the folder at its name's relative path (decoded as UTF-8), creating
    // the subfolders it needs and replacing a file there; a folder entry only creates its
    // folder. Refuses unsafe names, symbolic links, encrypted entries and links met on the way.
    // An entry stops the moment it inflates past its declared size. A failure leaves the folder
    // as it was: nothing of the entry is written and the subfolders made for it are removed.
    // Returns the path written.
    QString Extract(int index, const QString& folder);

  private:
    void ReadAt(std::uint64_t offset, void* buf, std::size_t size) const;
    void ReadCentralDirectory();
    void Inflate(const Entry& entry, int outFd, const QString& name);

    Limits limits_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t directoryOffset_ = 0;
    qint64 extracted_ = 0;
    std::vector<Entry> entries_;
};

} // namespace plat::zip
