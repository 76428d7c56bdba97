// The passes over outside text cost time in proportion to the text: callgrind counts the
// instructions of each pass (tests/steps/TextSteps) on a text and on one four times as long,
// and the second count stays close to four times the first. The counts do not depend on the
// machine's load. QString::replace with a replacement of another length gave 4.6 to 11 times.
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr qsizetype kSmall = 262144;
constexpr qsizetype kLarge = 4 * kSmall;

// The instruction count of every dump in the folder, by the dump's name.
std::map<QString, double> DumpedCounts(const QString& folder) {
    std::map<QString, double> counts;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("out.*")}, QDir::Files)) {
        QFile file(folder + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString trigger;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(QLatin1String("desc: Trigger: Client Request: ")))
                trigger = line.mid(31);
            else if (line.startsWith(QLatin1String("summary: ")) && !trigger.isEmpty())
                counts[trigger] = line.mid(9).toDouble();
        }
    }
    return counts;
}

TEST(LinearPasses, FourTimesTheTextCostsAboutFourTimesTheInstructions) {
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    ASSERT_FALSE(valgrind.isEmpty()) << "valgrind is missing (tools/install-deps installs it)";
    testsupport::TempDir dir;
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(valgrind,
              {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + dir.file("out"),
               QStringLiteral(MORVEXA_BIN_DIR "/tests/text_steps"), QString::number(kSmall),
               QString::number(kLarge)});
    ASSERT_TRUE(run.waitForFinished(600000)) << "still counting";
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString();
    const std::map<QString, double> counts = DumpedCounts(dir.path());
    int cases = 0;
    for (const auto& [name, small] : counts) {
        if (!name.endsWith(QLatin1Char('@') + QString::number(kSmall)))
            continue;
        ++cases;
        const QString pass = name.left(name.lastIndexOf(QLatin1Char('@')));
        const auto large = counts.find(pass + QLatin1Char('@') + QString::number(kLarge));
        ASSERT_NE(large, counts.end()) << pass.toStdString();
        EXPECT_LE(large->second / small, 4.25)
            << pass.toStdString() << ": " << small << " then " << large->second << " instructions";
    }
    EXPECT_GT(cases, 0) << "no counts";
}

} // namespace
