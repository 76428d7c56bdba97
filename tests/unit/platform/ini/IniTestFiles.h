#pragma once
// A temporary folder holding one settings file, written and read as raw bytes.
#include "tests/support/TempDir.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// A text written in the source as UTF-8.
inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class IniFileTest : public ::testing::Test {
  protected:
    QString IniPath() const { return dir_.file(QStringLiteral("config.ini")); }

    void PutBytes(const QByteArray& bytes) const {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray FileBytes() const {
        QFile file(IniPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    testsupport::TempDir dir_;
};
