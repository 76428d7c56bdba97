#pragma once
// The program's owners with a real headless browser on a port it picks itself, in a temporary
// program folder.
#include "tests/support/core/OwnersFixture.h"

#include <QProcess>
#include <QString>
#include <functional>

namespace testsupport {

class BrowserFixture : public OwnersFixture {
  public:
    // extraConfig: more lines for the section Browser.
    explicit BrowserFixture(const QByteArray& extraConfig = {});
    ~BrowserFixture();

    // Builds the owners and starts the session; false when it did not start.
    bool start();
    ProgramOwners* owners = nullptr;

    // Handles window messages until the condition holds or the time passes.
    static bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 15000);

    // Navigates the page and waits until its document has loaded.
    bool navigate(const QString& url, int timeoutMs = 15000);
    // Evaluates in the page (the session's own evaluation).
    QString eval(const QString& script);

    // Starts the real program in this folder (the fixture's own owners are not built),
    // offscreen unless env says otherwise; the variables named in unset are left out.
    void startProgram(QProcess& program, const QProcessEnvironment& env = QProcessEnvironment(),
                      const QStringList& unset = {});
    // Whether a browser process of this folder's profile runs.
    bool browserOfProfileRuns() const;

    // The DevTools port the browser announced once start() has run; 0 before.
    quint16 port = 0;
};

} // namespace testsupport
