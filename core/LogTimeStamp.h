#pragma once
// The log's time stamp, "yyyy/mm/dd hh:nn:ss:zzz" in local time, without a local-time
// conversion per line: each thread keeps the local text of the current second and renews it
// when the second changes (zone offsets change only between whole seconds).
#include <QString>
#include <QtGlobal>

// The stamp of the moment msecsSinceEpoch (UTC milliseconds), the same text as
// plat::FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", QDateTime::fromMSecsSinceEpoch(...)).
QString LogTimeStamp(qint64 msecsSinceEpoch);
