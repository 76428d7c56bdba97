#pragma once
// A temporary program folder with a user key of its own for the protected settings.
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// A protected setting's value for the key file of the fixture's configuration folder.
QString ProtectedSetting(const QString& secret, const QString& entropy);

class ProgramFolderFixture {
  public:
    ProgramFolderFixture();
    ~ProgramFolderFixture();
    ProgramFolderFixture(const ProgramFolderFixture&) = delete;
    ProgramFolderFixture& operator=(const ProgramFolderFixture&) = delete;

    TempDir dir;
    // The day's log file as text.
    QString logText() const;
    // A protected setting's value (apiKey, Pass) of the secret, as morvexa-protect makes it for
    // this folder's user key.
    QString protectedSetting(const QString& secret, const QString& entropy = QString()) const;

  private:
    QByteArray savedConfigHome_;
};

} // namespace testsupport
