#pragma once
// Builds the main window in a temporary program folder.
#include "tests/support/TempDir.h"

#include <QString>
#include <memory>

class TForm1;

namespace testsupport {

// A protected setting's value for the key file of the fixture's configuration folder.
QString ProtectedSetting(const QString& secret, const QString& entropy);

class FormFixture {
  public:
    FormFixture();
    ~FormFixture();

    TempDir dir;
    // Constructs the window (and runs its create handler) in dir.
    TForm1* build(bool runCreateHandler = true);
    void destroy();
    // The day's log file as text.
    QString logText() const;
    // A protected setting's value (apiKey, Pass) of the secret, as morvexa-protect makes it for
    // this folder's user key.
    QString protectedSetting(const QString& secret, const QString& entropy = QString()) const;

  private:
    std::unique_ptr<TForm1> form_;
    QByteArray savedConfigHome_;
};

} // namespace testsupport
