#pragma once
// A temporary folder removed with everything in it at the end of the scope.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempDir {
  public:
    TempDir() { dir_.setAutoRemove(true); }
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return path() + name; }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

  private:
    QTemporaryDir dir_;
};

} // namespace testsupport
