/*
 * Creates the process's one QApplication on first use; a platform already chosen in
 * QT_QPA_PLATFORM is kept.
 */
#include "tests/support/QtApp.h"

#include <QApplication>
#include <cstdlib>

namespace testsupport {

void EnsureQtApplication() {
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to these, so they must outlive it.
    static int argc = 1;
    static char name[] = "morvexa-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace testsupport
