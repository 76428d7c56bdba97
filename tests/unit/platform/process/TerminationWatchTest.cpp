// The termination watch: a thread of its own is told of the request while the main thread
// may be blocked. The request is process-wide and never withdrawn, so each case runs in its
// own process (ctest starts one per case).
#include "platform/process/Termination.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

TEST(TerminationWatch, AWatchThatEndsWithoutARequestRunsNothing) {
    std::atomic<int> runs{0};
    {
        plat::TerminationWatch watch([&] { ++runs; });
    }
    EXPECT_EQ(runs.load(), 0);
    EXPECT_FALSE(plat::TerminationRequested());
}

TEST(TerminationWatch, ARequestFromAnotherThreadWakesEveryWatchAndALaterOneAtOnce) {
    std::promise<void> first;
    std::promise<void> second;
    plat::TerminationWatch a([&] { first.set_value(); });
    plat::TerminationWatch b([&] { second.set_value(); });
    std::thread([] { plat::RequestTermination(); }).join();
    EXPECT_TRUE(plat::TerminationRequested());
    EXPECT_EQ(first.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(second.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A watch made once the request has come is told at once.
    std::promise<void> late;
    plat::TerminationWatch c([&] { late.set_value(); });
    EXPECT_EQ(late.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}
