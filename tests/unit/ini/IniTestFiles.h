/*
 * Gives settings-file tests a fixture whose folder lasts for one test and whose helpers bypass any
 * text conversion.
 */
#pragma once
// A temporary folder holding one settings file, written and read as raw bytes.
#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class IniFileTest : public ::testing::Test {
  protected:
    QString IniPath() const { return dir_.filePath(QStringLiteral("config.ini")); }

    // A failed ASSERT leaves only this helper; the calling test goes on.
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

    static QByteArray Utf16LeWithBom(const QString& text) {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        // The encoder writes no byte order mark by default, so it is added here.
        return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
    }

    QTemporaryDir dir_;
};
