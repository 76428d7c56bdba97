#pragma once
// Switches the process to a generated locale with a non-UTF-8 codeset for one test,
// so that the system code page is something other than UTF-8.
#include "tests/support/TempDir.h"

#include <QProcess>
#include <QString>
#include <clocale>
#include <cstdlib>
#include <langinfo.h>

class ScopedLocale {
  public:
    ScopedLocale() = default;
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale() {
        if (active_) {
            std::setlocale(LC_ALL, "C");
            ::unsetenv("LOCPATH");
        }
    }

    // Builds the locale with localedef (e.g. "ja_JP", "EUC-JP") and makes it current.
    // False when the machine cannot build or load it; the test then skips.
    bool Activate(const QString& source, const QString& charmap) {
        if (!dir_.isValid())
            return false;
        const QString name = source + u'.' + charmap;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), source, QStringLiteral("-f"), charmap, dir_.file(name)});
        if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit)
            return false;
        ::setenv("LOCPATH", dir_.path().toLocal8Bit().constData(), 1);
        active_ = true;
        if (std::setlocale(LC_ALL, name.toLocal8Bit().constData()) == nullptr)
            return false;
        return QString::fromLatin1(nl_langinfo(CODESET)) == charmap;
    }

  private:
    testsupport::TempDir dir_;
    bool active_ = false;
};
