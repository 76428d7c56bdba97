#include "bridge/RefusalRate.h"

#include <algorithm>

RefusalRate::Verdict RefusalRate::Note(const QString& origin, qint64 nowMs) {
    if (origins_.size() >= kOriginsKept && !origins_.contains(origin))
        ForgetQuietOrigins(nowMs);
    Origin& o = origins_[origin];
    if (o.written < kInFull || nowMs - o.lastLineMs >= kPeriodMs) {
        o.written = std::min(o.written + 1, kInFull);
        o.lastLineMs = nowMs;
        return Verdict{true, std::exchange(o.unlogged, 0)};
    }
    ++o.unlogged;
    return Verdict{false, 0};
}

std::vector<std::pair<QString, int>> RefusalRate::Due(qint64 nowMs) {
    std::vector<std::pair<QString, int>> due;
    for (auto it = origins_.begin(); it != origins_.end(); ++it) {
        Origin& o = it.value();
        if (o.unlogged > 0 && nowMs - o.lastLineMs >= kPeriodMs) {
            due.emplace_back(it.key(), std::exchange(o.unlogged, 0));
            o.lastLineMs = nowMs;
        }
    }
    return due;
}

qint64 RefusalRate::MsUntilDue(qint64 nowMs) const {
    qint64 soonest = -1;
    for (const Origin& o : origins_) {
        if (o.unlogged == 0)
            continue;
        const qint64 wait = std::max<qint64>(0, o.lastLineMs + kPeriodMs - nowMs);
        soonest = soonest < 0 ? wait : std::min(soonest, wait);
    }
    return soonest;
}

// An origin with nothing left to report and a period behind it is dropped; past the limit
// even then, every quiet one goes.
void RefusalRate::ForgetQuietOrigins(qint64 nowMs) {
    origins_.removeIf([nowMs](const auto& entry) {
        return entry.value().unlogged == 0 && nowMs - entry.value().lastLineMs >= kPeriodMs;
    });
    if (origins_.size() >= kOriginsKept)
        origins_.removeIf([](const auto& entry) { return entry.value().unlogged == 0; });
}
