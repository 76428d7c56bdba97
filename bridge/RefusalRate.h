#pragma once
// How often the refused calls of one origin reach the log: the first few each with its
// line, then at most one line a second, the calls left out counted and reported.
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <utility>
#include <vector>

class RefusalRate {
  public:
    static constexpr int kInFull = 5;              // an origin's first refusals, each logged
    static constexpr qint64 kPeriodMs = 1000;      // then at most one line a second
    static constexpr qsizetype kOriginsKept = 256; // quiet origins are forgotten past this

    struct Verdict {
        bool write = true; // this refusal's line is written
        int unlogged = 0;  // the origin's refusals not written before it, to report first
    };
    // Notes a refusal of a call from the origin at that time (milliseconds of a steady clock).
    Verdict Note(const QString& origin, qint64 nowMs);
    // The origins whose refusals not written have waited a whole period, with their counts;
    // the counts are reported then.
    std::vector<std::pair<QString, int>> Due(qint64 nowMs);
    // The time from now until the next count is due; -1 when none waits.
    qint64 MsUntilDue(qint64 nowMs) const;

  private:
    struct Origin {
        int written = 0;
        qint64 lastLineMs = 0;
        int unlogged = 0;
    };
    void ForgetQuietOrigins(qint64 nowMs);

    QHash<QString, Origin> origins_;
};
