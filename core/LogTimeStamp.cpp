/*
 * Builds a log line's time stamp from a cached text of the current second and three millisecond
 * digits written by hand. Only a change of second costs a local-time conversion, and the cache is
 * per thread, so no lock is needed.
 */
#include "core/LogTimeStamp.h"

#include "platform/text/Text.h"

#include <QDateTime>
#include <limits>

namespace {

// The local text of one second ("yyyy/mm/dd hh:nn:ss:"), per thread. Trivially destructible,
// so a line logged while the process ends never meets a destroyed cache.
struct SecondText {
    // No real time falls in this second, so a thread's first call always fills the cache.
    qint64 second = std::numeric_limits<qint64>::min();
    qsizetype size = 0;
    char16_t text[32] = {};
};
thread_local SecondText t_second;

// Rounds down where "/" rounds toward zero, which keeps the milliseconds within 0 to 999 before
// 1970 as well: -1 ms gives second -1 and 999 ms.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

QString LogTimeStamp(qint64 msecsSinceEpoch) {
    const qint64 second = floorDiv(msecsSinceEpoch, 1000);
    const int msec = int(msecsSinceEpoch - second * 1000);
    SecondText& cache = t_second;
    if (cache.second != second) {
        const QString head = plat::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss:"),
                                                  QDateTime::fromMSecsSinceEpoch(second * 1000));
        // A head too long for the buffer is returned directly and the cache stays as it was.
        if (head.size() > qsizetype(std::size(cache.text)))
            return head + QStringLiteral("%1").arg(msec, 3, 10, QChar(u'0'));
        std::copy(head.utf16(), head.utf16() + head.size(), cache.text);
        cache.size = head.size();
        cache.second = second;
    }
    QString stamp(cache.size + 3, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(stamp.data());
    std::copy(cache.text, cache.text + cache.size, out);
    // Fills the three places left uninitialized, with leading zeros: 45 gives "0", "4", "5".
    out[cache.size] = char16_t(u'0' + msec / 100);
    out[cache.size + 1] = char16_t(u'0' + msec / 10 % 10);
    out[cache.size + 2] = char16_t(u'0' + msec % 10);
    return stamp;
}
