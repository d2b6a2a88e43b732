#include "sockline/timer_handle.h"

#include "sockline/service.h"

namespace sockline::detail {

int TimerHandle::Again() {
    std::shared_ptr<Service> svc;
    {
        std::lock_guard l(mu_);
        svc = service_.lock();
    }
    return svc ? svc->Arm(shared_from_this()) : -1;
}

}  // namespace sockline::detail

namespace sockline {

std::shared_ptr<ITimerHandleInterface> ITimerHandleInterface::Create(
    std::shared_ptr<ITimerHandleNotic> notic, int64_t firstMs, int64_t repeatMs, void* reserved) {
    if (!notic || firstMs < 0 || repeatMs < 0 || reserved) return nullptr;
    return std::make_shared<detail::TimerHandle>(std::move(notic), firstMs, repeatMs);
}

}  // namespace sockline
