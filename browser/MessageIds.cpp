#include "browser/MessageIds.h"

namespace {

bool isFixed(int id) {
    return id == kIdGetVersion || id == kIdAddBinding || id == kIdBrowserClose;
}

} // namespace

// An id is taken when it lies in the range another counter has already covered. The
// check is conservative (a counter that skipped ids still claims its whole range), so
// two counters can never issue the same id.
bool MessageIds::takenByOther(std::size_t self, int id) const {
    for (std::size_t i = 0; i < counters_.size(); ++i) {
        if (i != self && id > counters_[i].start && id <= counters_[i].current)
            return true;
    }
    return false;
}

int MessageIds::next(std::size_t which) {
    std::lock_guard lock(lock_);
    Counter& c = counters_[which];
    int id = c.current + 1;
    while (isFixed(id) || takenByOther(which, id))
        ++id;
    c.current = id;
    return id;
}

int MessageIds::NextCDPId() {
    return next(0);
}
int MessageIds::NextMsgId1000() {
    return next(1);
}
int MessageIds::NextMsgId2000() {
    return next(2);
}
int MessageIds::NextMsgId3000() {
    return next(3);
}
