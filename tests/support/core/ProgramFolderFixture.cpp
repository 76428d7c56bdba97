/*
 * Points the process at a temporary program folder and a configuration folder inside it, then
 * restores XDG_CONFIG_HOME at the end. Both settings are process-wide, so fixtures must not
 * overlap in time.
 */
#include "tests/support/core/ProgramFolderFixture.h"

#include "core/ProtectedSettings.h"
#include "platform/files/Files.h"
#include "platform/protect/Protect.h"
#include "tests/support/DayLog.h"
#include "tests/support/QtApp.h"
#include "tests/support/Utf16Le.h"

#include <QDir>

namespace testsupport {

QString ProtectedSetting(const QString& secret, const QString& entropy) {
    // The key file is looked up at each call, so a value must be made while the fixture that will
    // read it is alive.
    const plat::UserDataProtector p(plat::UserDataProtector::DefaultKeyFile(kProtectAppName));
    const auto blob = p.Protect(Utf16Le(secret), Utf16Le(entropy));
    return blob ? plat::Base64Encode(*blob) : QString();
}

ProgramFolderFixture::ProgramFolderFixture() {
    EnsureQtApplication();
    savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    // Protected settings use a key of this folder's own.
    QDir().mkpath(dir.file("config-home"));
    qputenv("XDG_CONFIG_HOME", dir.file("config-home").toUtf8());
    plat::SetProgramFolder(dir.path());
}

ProgramFolderFixture::~ProgramFolderFixture() {
    // An unset and an empty variable both read as empty here, and both end up unset.
    if (savedConfigHome_.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
}

QString ProgramFolderFixture::logText() const {
    return DayLogText(dir.path());
}

QString ProgramFolderFixture::protectedSetting(const QString& secret, const QString& entropy) const {
    return ProtectedSetting(secret, entropy.isEmpty() ? QString(kDefaultEntropy) : entropy);
}

} // namespace testsupport
