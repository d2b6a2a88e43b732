#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "sockline/sockline.h"

namespace sockline::detail {

class Service;

class TimerHandle final : public ITimerHandleInterface,
                          public std::enable_shared_from_this<TimerHandle> {
public:
    TimerHandle(std::shared_ptr<ITimerHandleNotic> notic, int64_t firstMs, int64_t repeatMs)
        : notic_(std::move(notic)), first_(firstMs), repeat_(repeatMs) {}
    int Again() override;

    const std::shared_ptr<ITimerHandleNotic> notic_;
    const std::chrono::milliseconds first_;
    const std::chrono::milliseconds repeat_;
    std::mutex mu_;
    std::weak_ptr<Service> service_;  // set while added
};

}  // namespace sockline::detail
