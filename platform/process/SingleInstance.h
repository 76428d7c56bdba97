#pragma once
// A named marker between processes of one user: an exclusive flock on
// <folder>/<name>.lock, the folder being $XDG_RUNTIME_DIR (else the temp folder).
// The lock dies with the process.
#include <QString>

namespace plat {

class SingleInstanceLock {
  public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    static QString LockFolder();

    // True when this process now holds the lock; false when another process holds it
    // or the lock file cannot be opened.
    bool TryAcquire(const QString& name);
    // Harmless when nothing is held.
    void Release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace plat
