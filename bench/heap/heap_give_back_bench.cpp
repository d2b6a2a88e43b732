// os::GiveBackFreeHeap on a heap laid out as the program's is after an outage: some 120 MiB in
// blocks of the sizes its sessions use, every other one freed (so nothing lies free at the top
// and only the pages inside the pools can go back).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/process_heap.h"

namespace {

constexpr std::size_t kSizes[] = {96, 512, 4096, 24 * 1024, 96 * 1024};

struct Heap {
    std::vector<void*> kept, freed;

    explicit Heap(std::size_t bytes) {
        std::size_t total = 0;
        for (std::size_t i = 0; total < bytes; ++i) {
            const std::size_t size = kSizes[i % std::size(kSizes)];
            void* block = std::malloc(size);
            std::memset(block, 1, size);
            (i % 2 == 0 ? kept : freed).push_back(block);
            total += size;
        }
    }
    ~Heap() {
        for (void* b : kept) std::free(b);
    }
    // The freed half made resident again, as the next burst would.
    void Refill() {
        for (std::size_t i = 0; i < freed.size(); ++i) {
            const std::size_t size = kSizes[(2 * i + 1) % std::size(kSizes)];
            freed[i] = std::malloc(size);
            std::memset(freed[i], 1, size);
        }
    }
    void FreeHalf() {
        for (void* b : freed) std::free(b);
    }
};

// Half of it free: the look at the pools and the give-back.
void BM_GiveBackHalfOfTheHeap(benchmark::State& state) {
    Heap heap(std::size_t(state.range(0)) << 20);
    heap.FreeHalf();
    for (auto _ : state) {
        state.PauseTiming();
        heap.Refill();
        heap.FreeHalf();
        state.ResumeTiming();
        benchmark::DoNotOptimize(os::GiveBackFreeHeap(std::size_t{8} << 20));
    }
}
BENCHMARK(BM_GiveBackHalfOfTheHeap)->Arg(120)->Unit(benchmark::kMillisecond);

// Half of it free and given back already: what each period costs once the program has settled
// (the free bytes still count, so the pools are walked again).
void BM_GiveBackWhatWasGivenBack(benchmark::State& state) {
    Heap heap(std::size_t(state.range(0)) << 20);
    heap.FreeHalf();
    os::GiveBackFreeHeap(0);
    for (auto _ : state) benchmark::DoNotOptimize(os::GiveBackFreeHeap(std::size_t{8} << 20));
}
BENCHMARK(BM_GiveBackWhatWasGivenBack)->Arg(120)->Unit(benchmark::kMillisecond);

// Less free than the bound: only the look.
void BM_LookAtAHeapWithLittleFree(benchmark::State& state) {
    Heap heap(std::size_t(state.range(0)) << 20);
    heap.FreeHalf();
    os::GiveBackFreeHeap(0);
    for (auto _ : state) benchmark::DoNotOptimize(os::GiveBackFreeHeap(std::size_t{1} << 40));
}
BENCHMARK(BM_LookAtAHeapWithLittleFree)->Arg(120)->Unit(benchmark::kMillisecond);

}  // namespace
