#include <benchmark/benchmark.h>

#include <atomic>

#include "ui/base/framework_thread.h"
#include "ui/base/task_threads.h"
#include "ui/base/waitable_event.h"

namespace {

constexpr int kTarget = 90;

class Target : public nbase::FrameworkThread {
public:
    Target() : FrameworkThread("bench target") {}
    ~Target() override { Stop(); }

protected:
    void StartUp() override { nbase::TaskThreads::Attach(kTarget); }
    void ShutDown() override { nbase::TaskThreads::Detach(); }
};

// Posting only: the sender's cost per closure while the target drains the queue.
void BM_PostToAnotherThread(benchmark::State& state) {
    Target target;
    target.Start();
    std::atomic<std::int64_t> ran{0};
    for (auto _ : state) nbase::TaskThreads::Post(kTarget, [&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
    nbase::WaitableEvent drained;
    nbase::TaskThreads::Post(kTarget, [&] { drained.Signal(); });
    drained.Wait();
    state.SetItemsProcessed(ran.load());
}
BENCHMARK(BM_PostToAnotherThread)->UseRealTime();

// A full round trip: post, let the other thread run it, wait for its answer.
void BM_PostAndWaitRoundTrip(benchmark::State& state) {
    Target target;
    target.Start();
    nbase::WaitableEvent answered(nbase::WaitableEvent::Reset::kAutomatic);
    for (auto _ : state) {
        nbase::TaskThreads::Post(kTarget, [&answered] { answered.Signal(); });
        answered.Wait();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndWaitRoundTrip)->UseRealTime();

// Delayed posts far in the future: the cost of keeping many timers queued.
void BM_PostDelayed(benchmark::State& state) {
    Target target;
    target.Start();
    std::int64_t delay = 3'600'000'000;
    for (auto _ : state) nbase::TaskThreads::PostAfter(kTarget, [] {}, delay--);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostDelayed)->UseRealTime();

}  // namespace
