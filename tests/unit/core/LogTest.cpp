// The log: lines written byte for byte from their pieces, and its time stamps.
#include "core/Log.h"
#include "core/Globals.h"
#include "core/LogTimeStamp.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QRegularExpression>
#include <ctime>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The log open on a file of the folder for the rest of a test, as the window opens it when
// SaveLog is on.
class LogFile {
  public:
    static constexpr const char* kName = "log.txt";
    explicit LogFile(const testsupport::TempDir& dir) {
        g_SaveLog = 1;
        OpenLogStream(dir.file(QString::fromLatin1(kName)));
    }
    ~LogFile() { CloseLogStream(); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
};

// Runs the rest of a test in another time zone, and puts the old one back.
class ZoneFixture {
  public:
    explicit ZoneFixture(const char* zone) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        set(zone);
    }
    ~ZoneFixture() {
        if (had_)
            set(saved_.constData());
        else {
            qunsetenv("TZ");
            tzset();
        }
    }
    static void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

  private:
    QByteArray saved_;
    bool had_;
};

qint64 utcMs(const char* isoUtc) {
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

} // namespace

TEST(Log, ALineOfMegabytesIsWrittenByteForByteAsTheWholeLineEncodes) {
    const QString big = QString(3 << 20, u'x') + QStringLiteral("\"\\\u65e5\u672c\U0001F600") +
                        QString(1 << 20, QChar(0x3042));
    const QChar high(0xD83D), low(0xDE00);
    const struct {
        const char* what;
        QString label;
        QString value;
    } cases[] = {
        {"ASCII and JSON escapes", QStringLiteral("OnBindingCalled payload = "),
         QStringLiteral(R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":")") + big +
             QStringLiteral("\"}}")},
        {"a surrogate pair split between the label and the value", QStringLiteral("head ") + high,
         QString(low) + big},
        {"a lone high surrogate at the end", QStringLiteral("payload = "), big + high},
        {"a lone low surrogate at the start", QStringLiteral("payload = "), QString(low) + big},
        {"empty value", QStringLiteral("payload = "), QString()},
    };
    testsupport::TempDir dir;
    LogFile log(dir);
    for (const auto& c : cases) {
        const qsizetype before = dir.read(LogFile::kName).size();
        WriteLogJoined({c.label, c.value});
        const QByteArray line = dir.read(LogFile::kName).mid(before);
        const QByteArray expected = (c.label + c.value).toUtf8() + "\r\n";
        ASSERT_EQ(line.size(), 24 + expected.size()) << c.what;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} $"))
                        .match(QString::fromLatin1(line.left(24)))
                        .hasMatch())
            << c.what;
        EXPECT_TRUE(line.mid(24) == expected) << c.what;
        // The one-piece form writes the same bytes.
        EXPECT_TRUE(FormatLogLine(c.label + c.value).mid(24) == expected) << c.what;
    }
    // A pair split around an empty piece, and high halves that meet no low one.
    const QString pieces[][3] = {
        {QStringLiteral("a") + high, QString(), QString(low) + QStringLiteral("b")},
        {QString(high), QString(high), QString(low)},
        {QString(high), QString(), QString(high)},
    };
    for (const auto& p : pieces)
        EXPECT_TRUE(FormatLogLine({p[0], p[1], p[2]}).mid(24) == (p[0] + p[1] + p[2]).toUtf8() + "\r\n");
}

TEST(Log, ALongLineInPartsIsTheWholeLinesBytes) {
    // Parts as short as a few units, so that their ends fall on every kind of place: between
    // the halves of a pair, inside a piece and between two, next to lone halves.
    const QChar high(0xD83D), low(0xDE00);
    const QString text = QStringLiteral("ab\u3042") + high + low + QStringLiteral("c") + high +
                         QStringLiteral("d") + low + QStringLiteral("\"\\") + high + low + high + low +
                         QStringLiteral("xyz");
    const struct {
        const char* what;
        std::vector<QString> pieces;
    } cases[] = {
        {"one piece", {text}},
        {"a label and a value", {QStringLiteral("payload = "), text}},
        {"a pair split between pieces", {QStringLiteral("a") + high, QString(low) + text}},
        {"a pair split around an empty piece",
         {QString(high), QString(), QString(low) + QStringLiteral("b")}},
        {"high halves that meet no low one", {QString(high), QString(high), QString(high)}},
        {"a lone low half first", {QString(low), text + high}},
        {"nothing", {QString(), QString()}},
    };
    const QString stamp = QStringLiteral("2026/12/27 00:24:00:064");
    for (const auto& c : cases) {
        QString joined;
        for (const QString& p : c.pieces)
            joined += p;
        const QByteArray expected = stamp.toLatin1() + ' ' + joined.toUtf8() + "\r\n";
        for (const qsizetype chunk : {1, 2, 3, 4, 5, 7, 64}) {
            QByteArray written;
            int parts = 0;
            bool small = true;
            const auto write = [&](QByteArrayView part) {
                ++parts;
                small = small && part.size() <= 3 * std::max<qsizetype>(chunk, 2);
                written += part;
                return true;
            };
            bool ok = false;
            switch (c.pieces.size()) {
            case 1:
                ok = WriteLogLineInParts(stamp, {c.pieces[0]}, chunk, write);
                break;
            case 2:
                ok = WriteLogLineInParts(stamp, {c.pieces[0], c.pieces[1]}, chunk, write);
                break;
            default:
                ok = WriteLogLineInParts(stamp, {c.pieces[0], c.pieces[1], c.pieces[2]}, chunk, write);
            }
            EXPECT_TRUE(ok) << c.what;
            EXPECT_TRUE(written == expected) << c.what << ", parts of " << chunk;
            EXPECT_TRUE(small) << c.what << ", parts of " << chunk;
            if (chunk <= 3) {
                EXPECT_GT(parts, 1) << c.what;
            }
        }
    }
    // A refused write ends the line there.
    int calls = 0;
    EXPECT_FALSE(WriteLogLineInParts(stamp, {text, text}, 2, [&](QByteArrayView) { return ++calls, false; }));
    EXPECT_EQ(calls, 1);
}

TEST(Log, TheTimeStampIsTheLocalTextAcrossOffsetChangesAndMidnight) {
    const struct {
        const char* zone;
        const char* around; // a moment of UTC near a change of the local offset or day
    } cases[] = {
        {"Europe/Berlin", "2026-03-29T01:00:00.000Z"},       // +01:00 to +02:00
        {"Europe/Berlin", "2026-10-25T01:00:00.000Z"},       // +02:00 back to +01:00
        {"Australia/Lord_Howe", "2026-04-04T15:00:00.000Z"}, // a change of half an hour
        {"Asia/Kolkata", "2026-12-26T18:30:00.000Z"},        // local midnight
        {"UTC", "2026-12-31T23:59:59.500Z"},                 // new year
    };
    // Before, at, after the moment; then a step back in time, as a clock set back gives.
    const qint64 offsets[] = {-3600001, -61000, -1001, -1000, -999,    -1, 0,
                              1,        999,    1000,  60000, 3600000, -2, 0};
    for (const auto& c : cases) {
        ZoneFixture zone(c.zone);
        const qint64 at = utcMs(c.around);
        for (const qint64 offset : offsets) {
            const qint64 ms = at + offset;
            EXPECT_EQ(LogTimeStamp(ms).toStdString(),
                      plat::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss:zzz"),
                                           QDateTime::fromMSecsSinceEpoch(ms))
                          .toStdString())
                << c.zone << " " << c.around << " " << offset;
        }
    }
    // A change of zone is seen by the next second.
    const qint64 at = utcMs("2026-06-01T12:00:00.250Z");
    {
        ZoneFixture zone("Asia/Tokyo");
        EXPECT_EQ(LogTimeStamp(at).toStdString(), "2026/06/01 21:00:00:250");
    }
    ZoneFixture zone("America/New_York");
    EXPECT_EQ(LogTimeStamp(at + 1000).toStdString(), "2026/06/01 08:00:01:250");
}
