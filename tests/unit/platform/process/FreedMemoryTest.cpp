/*
 * Measures the resident set of the test process around plat::ReleaseFreedMemory to show that freed
 * heap pages really go back to the system. Blocks are allocated, touched and freed while a later
 * one stays held.
 */
#include "platform/process/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Small blocks freed below one that is still held stay in the heap, resident, until they are
// handed back.
TEST(FreedMemory, FreedBlocksBelowAHeldOneLeaveTheResidentSet) {
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kBlocks = 16384; // 64 MiB
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        void* b = std::malloc(kBlock);
        ASSERT_NE(b, nullptr);
        // Writing to the block makes its pages resident; untouched memory would not show in the
        // figures.
        std::memset(b, 0x5a, kBlock);
        blocks.push_back(b);
    }
    void* held = std::malloc(kBlock);
    ASSERT_NE(held, nullptr);
    std::memset(held, 0x5a, kBlock);
    for (void* b : blocks)
        std::free(b);

    const long before = ResidentKiB();
    plat::ReleaseFreedMemory();
    const long after = ResidentKiB();
    // Half of the 64 MiB is enough to pass, which leaves room for pages the allocator keeps.
    EXPECT_GT(before - after, 32 * 1024) << "resident before " << before << " KiB, after " << after << " KiB";
    std::free(held);
}

} // namespace
