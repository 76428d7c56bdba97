/*
 * Checks that the four id counters of a MessageIds object start at their own numbers and still
 * never hand out the same id. The CDP counter begins at 101 and climbs towards the numbers where
 * the others begin, so it has to step over ids already given out as well as the fixed ones.
 */
#include "browser/MessageIds.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <thread>

TEST(MessageIds, CountersStartAtTheirFirstIds) {
    MessageIds ids;
    EXPECT_EQ(ids.NextCDPId(), 101);
    EXPECT_EQ(ids.NextMsgId1000(), 1001);
    EXPECT_EQ(ids.NextMsgId2000(), 2001);
    EXPECT_EQ(ids.NextMsgId3000(), 3001);
    EXPECT_EQ(ids.NextCDPId(), 102);
}

TEST(MessageIds, NoCounterRepeatsAnotherCountersIdOrAFixedOne) {
    MessageIds ids;
    for (int i = 0; i < 5; ++i)
        ids.NextMsgId1000(); // 1001..1005
    std::set<int> seen{1001, 1002, 1003, 1004, 1005};
    // From 101, 2000 draws run past 1001 to 1005, which are already in the set; insert reports
    // false on any repeat.
    for (int i = 0; i < 2000; ++i) {
        const int id = ids.NextCDPId();
        EXPECT_NE(id, kIdAddBinding);
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
}

TEST(MessageIds, InterleavedCountersAndThreadsNeverCollide) {
    MessageIds ids;
    std::set<int> seen;
    std::mutex lock;
    // The lock guards only the set. The argument is evaluated before record is entered, so the
    // counters themselves are called from both threads without it.
    auto record = [&](int id) {
        std::lock_guard g(lock);
        EXPECT_TRUE(seen.insert(id).second) << id;
        EXPECT_NE(id, kIdGetVersion);
        EXPECT_NE(id, kIdAddBinding);
        EXPECT_NE(id, kIdBrowserClose);
    };
    std::thread other([&] {
        for (int i = 0; i < 5000; ++i)
            record(ids.NextCDPId());
    });
    // The fixed seed repeats the same mix of counters on each run; how the two threads interleave
    // still varies.
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) {
        switch (rng() % 3) {
        case 0:
            record(ids.NextMsgId1000());
            break;
        case 1:
            record(ids.NextMsgId2000());
            break;
        default:
            record(ids.NextMsgId3000());
        }
    }
    other.join();
    EXPECT_EQ(seen.size(), 10000u);
}
