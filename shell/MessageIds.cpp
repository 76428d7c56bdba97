#include "shell/MessageIds.h"

#include <array>
#include <mutex>

namespace {

struct Counter {
    int start; // the value before the first id
    int current;
};

std::mutex g_idLock;
std::array<Counter, 4> g_counters{{{100, 100}, {1000, 1000}, {2000, 2000}, {3000, 3000}}};

bool isFixed(int id) {
    return id == kIdGetVersion || id == kIdAddBinding || id == kIdBrowserClose;
}

// An id is taken when it lies in the range another counter has already covered. The
// check is conservative (a counter that skipped ids still claims its whole range), so
// two counters can never issue the same id.
bool takenByOther(std::size_t self, int id) {
    for (std::size_t i = 0; i < g_counters.size(); ++i) {
        if (i != self && id > g_counters[i].start && id <= g_counters[i].current)
            return true;
    }
    return false;
}

int next(std::size_t which) {
    std::lock_guard lock(g_idLock);
    Counter& c = g_counters[which];
    int id = c.current + 1;
    while (isFixed(id) || takenByOther(which, id))
        ++id;
    c.current = id;
    return id;
}

} // namespace

int NextCDPId() {
    return next(0);
}
int NextMsgId1000() {
    return next(1);
}
int NextMsgId2000() {
    return next(2);
}
int NextMsgId3000() {
    return next(3);
}

void ResetMessageIdsForTests() {
    std::lock_guard lock(g_idLock);
    g_counters = {{{100, 100}, {1000, 1000}, {2000, 2000}, {3000, 3000}}};
}
