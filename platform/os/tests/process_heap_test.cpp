#include "os/process_heap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

// `count` threads alive at once, each allocating and freeing as a session's threads do.
void BusyThreads(int count) {
    std::atomic<int> started{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            started.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            for (int n = 0; n < 200; ++n) {
                void* block = std::malloc(static_cast<std::size_t>(64 + n * 512));
                static_cast<char*>(block)[0] = 1;
                std::free(block);
            }
        });
    }
    while (started.load() < count) std::this_thread::yield();
    go.store(true);
    for (std::thread& t : threads) t.join();
}

// Many threads alive together share the few pools allowed instead of a pool each, and the
// figures name them.
TEST(ProcessHeap, ThreadsAliveTogetherShareTheBoundedPools) {
    if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator has no pools to bound";
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr || std::getenv("GLIBC_TUNABLES") != nullptr) {
        GTEST_SKIP() << "the environment sets the allocator's bounds";
    }
    const os::HeapFigures before = os::ReadHeapFigures();
    ASSERT_GE(before.arenas, 1) << "the allocator names no pool";
    ASSERT_TRUE(os::BoundHeapArenas(2));
    BusyThreads(32);
    const os::HeapFigures after = os::ReadHeapFigures();
    EXPECT_LE(after.arenas, std::max(before.arenas, 2)) << "32 threads made pools of their own";
    EXPECT_GT(after.system, 0u);
    EXPECT_LE(after.free, after.system);
}

// Reads the program's resident size from the kernel, in bytes.
std::size_t ResidentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long pages = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Memory freed below a block still in use stays resident in its pool until it is given back;
// with little free nothing is done.
TEST(ProcessHeap, FreePagesInsideThePoolsGoBackToTheSystem) {
    if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator has no pools";
    constexpr std::size_t kBlock = 512, kBlocks = 96 * 1024;  // 48 MiB in blocks the pool serves
    std::vector<char*> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        std::memset(blocks.back(), 1, kBlock);
    }
    char* last = static_cast<char*>(std::malloc(kBlock));  // holds the pool's top: no trim at free
    last[0] = 1;
    EXPECT_FALSE(os::GiveBackFreeHeap(std::size_t{1} << 40)) << "nothing near that much is free";
    for (char* b : blocks) std::free(b);
    const std::size_t before = ResidentBytes();
    ASSERT_GT(os::ReadHeapFigures().free, std::size_t{32} << 20);
    EXPECT_TRUE(os::GiveBackFreeHeap(std::size_t{16} << 20));
    const std::size_t after = ResidentBytes();
    EXPECT_LT(after + (std::size_t{32} << 20), before) << "resident " << before << " -> " << after;
    std::free(last);
}

}  // namespace
