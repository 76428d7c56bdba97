/*
 * Descriptor 2 itself is redirected, so output that bypasses the C++ streams is caught too.
 */
#include "tests/support/CapturedStandardError.h"

#include <QFile>
#include <unistd.h>

namespace testsupport {

CapturedStandardError::CapturedStandardError() {
    if (!file_.open())
        return;
    saved_ = ::dup(2);
    ::dup2(file_.handle(), 2);
}

CapturedStandardError::~CapturedStandardError() {
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
}

QByteArray CapturedStandardError::take() {
    // A second handle reads from the start without moving the offset fd 2 writes at.
    QFile f(file_.fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testsupport
