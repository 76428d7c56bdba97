#include "tests/support/core/FormFixture.h"

#include "core/Log.h"
#include "platform/files/Files.h"
#include "platform/protect/Protect.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"
#include "tests/support/DayLog.h"
#include "tests/support/QtApp.h"
#include "tests/support/Utf16Le.h"

#include <QDir>

namespace testsupport {

QString ProtectedSetting(const QString& secret, const QString& entropy) {
    const plat::UserDataProtector p(plat::UserDataProtector::DefaultKeyFile(kProtectAppName));
    const auto blob = p.Protect(Utf16Le(secret), Utf16Le(entropy));
    return blob ? plat::Base64Encode(*blob) : QString();
}

FormFixture::FormFixture() {
    EnsureQtApplication();
    savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    // Protected settings use a key of this folder's own.
    QDir().mkpath(dir.file("config-home"));
    qputenv("XDG_CONFIG_HOME", dir.file("config-home").toUtf8());
    plat::SetProgramFolder(dir.path());
}

FormFixture::~FormFixture() {
    destroy();
    if (savedConfigHome_.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
}

TForm1* FormFixture::build(bool runCreateHandler) {
    destroy();
    form_ = std::make_unique<TForm1>();
    if (runCreateHandler)
        form_->FormCreate();
    return form_.get();
}

void FormFixture::destroy() {
    form_.reset();
    CloseLogStream();
    CloseDataLogStream();
}

QString FormFixture::logText() const {
    return DayLogText(dir.path());
}

QString FormFixture::protectedSetting(const QString& secret, const QString& entropy) const {
    return ProtectedSetting(secret, entropy.isEmpty() ? QString(kDefaultEntropy) : entropy);
}

} // namespace testsupport
