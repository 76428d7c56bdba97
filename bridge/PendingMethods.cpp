#include "bridge/PendingMethods.h"

#include "platform/text/Exception.h"

namespace {

[[noreturn]] void notAvailable(const char* method) {
    throw plat::Exception(QString::fromLatin1(method) + QStringLiteral(" is not available yet"));
}

} // namespace

void ExecuteNative(const QString&) {
    notAvailable("ExecuteNative");
}

void StartFendrelReview() {
    notAvailable("FendrelFile");
}
