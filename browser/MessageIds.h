#pragma once
// DevTools message ids. Four counters keep their own first ids (101, 1001, 2001, 3001),
// but no counter ever hands out an id that another counter has already reached, nor
// one of the fixed ids, so a reply always matches exactly one request.
#include <array>
#include <cstddef>
#include <mutex>

constexpr int kIdGetVersion = 1;        // Browser.getVersion at start-up
constexpr int kIdAddBinding = 202;      // Runtime.addBinding of the bridge
constexpr int kIdBrowserClose = 999001; // Browser.close

class MessageIds {
  public:
    int NextCDPId();     // from 101; any thread
    int NextMsgId1000(); // from 1001: targets, attach, start-up page commands, captures
    int NextMsgId2000(); // from 2001: closing the page target
    int NextMsgId3000(); // from 3001: synchronous evaluation, page input

  private:
    struct Counter {
        int start; // the value before the first id
        int current;
    };
    int next(std::size_t which);
    bool takenByOther(std::size_t self, int id) const;

    std::mutex lock_;
    std::array<Counter, 4> counters_{{{100, 100}, {1000, 1000}, {2000, 2000}, {3000, 3000}}};
};
