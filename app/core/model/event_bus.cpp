#include "core/model/event_bus.h"

#include <system_error>

EventBus& EventBus::GetInstance() {
    static EventBus bus;
    return bus;
}

EventBus::Lock::Lock(EventBus& bus) : bus_(bus) {
    // Only this thread can have stored its own id, so the check cannot race.
    if (bus_.holder_.load() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "EventBus called from inside one of its handlers");
    bus_.mutex_.lock();
    bus_.holder_.store(std::this_thread::get_id());
}

EventBus::Lock::~Lock() {
    bus_.holder_.store(std::thread::id());
    bus_.mutex_.unlock();
}

void EventBus::Subscribe(int id, std::shared_ptr<Event> event) {
    if (!event) return;
    Lock lock(*this);
    events_[id].push_back(std::move(event));
}

void EventBus::Unsubscribe(int id, const void* owner) {
    Lock lock(*this);
    auto it = events_.find(id);
    if (it == events_.end()) return;
    it->second.remove_if([owner](const std::shared_ptr<Event>& event) { return event->owner == owner; });
}

void EventBus::Notify(int id, std::int64_t param) {
    Lock lock(*this);
    auto it = events_.find(id);
    if (it == events_.end()) return;
    std::int64_t local = param;
    for (const std::shared_ptr<Event>& event : it->second)
        if (event->callback) event->callback(&local);
}
