#pragma once
// Catches what this process writes to its standard error while it lives (fd 2 goes to
// a temporary file, and back at the end).
#include <QByteArray>
#include <QTemporaryFile>

namespace testsupport {

class CapturedStandardError {
  public:
    CapturedStandardError();
    ~CapturedStandardError();
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    // Everything written so far.
    QByteArray take();

  private:
    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace testsupport
