#pragma once
// The sample program folder staged as tools/run-sample stages it (a copy of sample/), with
// settings of a test changed in place: the browser that cannot start (these tests need none),
// no Quit, and the services pointed at loopback fakes.
#include "tests/support/core/FormFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace stagedsample {

// Copies sample/ into the fixture's program folder.
inline void CopySample(const testsupport::FormFixture& f) {
    const QString from = QStringLiteral(MORVEXA_SOURCE_DIR "/sample/");
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = f.dir.file(source.mid(from.size()));
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    }
}

// Sets each "Section/Key" of the staged config.ini: a key the sample has gets its value replaced
// in its section; a key it lacks is added at the section's start (a missing section at the end).
inline void SetConfig(const testsupport::FormFixture& f, const std::map<QString, QString>& values) {
    QString config = QString::fromUtf8(f.dir.read(QStringLiteral("config.ini")));
    for (const auto& [path, value] : values) {
        const QString section = path.section(u'/', 0, 0);
        const QString key = path.section(u'/', 1);
        const QString head = QStringLiteral("[") + section + QStringLiteral("]");
        qsizetype start = config.indexOf(head);
        if (start < 0) {
            config += QStringLiteral("\n") + head + QStringLiteral("\n");
            start = config.indexOf(head);
        }
        const qsizetype bodyStart = config.indexOf(u'\n', start) + 1;
        qsizetype end = config.indexOf(QStringLiteral("\n["), bodyStart);
        if (end < 0)
            end = config.size();
        QString body = config.mid(bodyStart, end - bodyStart);
        const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                          QStringLiteral("=.*$"),
                                      QRegularExpression::MultilineOption);
        if (body.contains(line))
            body.replace(line, key + QStringLiteral("=") + value);
        else
            body.prepend(key + QStringLiteral("=") + value + QStringLiteral("\n"));
        config = config.left(bodyStart) + body + config.mid(end);
    }
    f.dir.write(QStringLiteral("config.ini"), config.toUtf8());
}

// The sample folder with no browser start and no Quit, and the given settings on top.
inline void Stage(const testsupport::FormFixture& f, std::map<QString, QString> values) {
    CopySample(f);
    values.emplace(QStringLiteral("Browser/ChromeExe"), QStringLiteral("/nonexistent/browser"));
    values.emplace(QStringLiteral("Browser/Quit"), QStringLiteral("0"));
    SetConfig(f, values);
}

// Types the text into the widget key by key, as a keyboard with an input method sends it (any
// character, not only those of an ASCII key).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace stagedsample
