#include "shop/second_ticker.h"

#include "core/threads/thread_id.h"
#include "ui/base/task_threads.h"

bool SecondTicker::Start(const nbase::SupportWeakCallback& owner, std::function<void()> onSecond) {
    flag_.Cancel();
    auto step = flag_.ToWeakCallback(owner.ToWeakCallback(std::move(onSecond)));
    return nbase::TaskThreads::PostEvery(kThreadTimer,
                                         flag_.ToWeakCallback([step] { nbase::TaskThreads::Post(kThreadUI, step); }),
                                         kPeriodMicroseconds, -1);
}
