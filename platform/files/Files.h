#pragma once
// File and folder helpers and the program folder.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <mutex>
#include <optional>

namespace plat {

// The folder of the running executable with a trailing "/". Tests may set it;
// setting an empty folder restores the executable's own.
QString ProgramFolder();
// Full path of the running executable (its folder replaced when tests set one).
QString ProgramFilePath();
void SetProgramFolder(const QString& folder);

bool FileExists(const QString& path);
bool DirExists(const QString& path);
// Creates one folder level; false when it fails or the parent is missing.
bool CreateDir(const QString& path);
// Creates the folder and any missing parents.
bool ForceDirectories(const QString& path);

// Writes every byte to the descriptor, resuming after partial writes and interruptions;
// false with errno set.
bool WriteAllToFd(int fd, const char* data, std::size_t size);

// Whole file as bytes; nullopt when missing or unreadable (error filled when given).
std::optional<QByteArray> ReadAllBytes(const QString& path, QString* error = nullptr);
// The same, only for a regular file (links followed): a FIFO, a device or a folder is
// refused with the error "not a regular file" and never read.
std::optional<QByteArray> ReadRegularFileBytes(const QString& path, QString* error = nullptr);
// Creates or replaces the file with the bytes.
bool WriteAllBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Writes to a temporary file beside the target, then renames it over the target,
// so a failed write leaves an earlier file untouched.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A file opened for reading and writing (created when missing) that other processes
// may read and write too. Every Append goes to the current end of the file.
class SharedFile {
  public:
    SharedFile() = default;
    ~SharedFile();
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    bool Open(const QString& path, QString* error = nullptr);
    bool IsOpen() const { return fd_ >= 0; }
    // Writes all bytes at the end of the file; false when the write fails.
    bool Append(QByteArrayView bytes);
    void Close();
    const QString& path() const { return path_; }

  private:
    int fd_ = -1;
    QString path_;
};

} // namespace plat
