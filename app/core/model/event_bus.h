#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The application-wide notifications and the meaning of their 64-bit parameter.
// Ids 1, 2, 3, 10 and 12 are not used.
enum class AppEvent : int {
    InstancesChanged = 0,       // 0: the phone list changed; reload it
    CloseForUpdate = 4,         // 0: the installer started; close the client
    UploadProgress = 5,         // address of the UploadInfo that changed
    RenewDevice = 6,            // address of the phone's instance code (UTF-8 std::string)
    ErrorMessage = 7,           // address of a wide error text (std::wstring), valid during the call
    GroupsChanged = 8,          // 0: reload the groups
    OpenStore = 9,              // the promotion's integer; unused by the handler
    AccountSwitched = 11,       // 0: re-create the main window for the new account
    RenewSelectionChanged = 13, // 0: recompute the renewal count and price
};

// One subscription. The owner (the subscribing window) is only a key for Unsubscribe
// and is never dereferenced. An empty callback is kept but skipped.
struct Event {
    const void* owner = nullptr;
    // Receives the address of the notifier's parameter (a std::int64_t).
    std::function<void(void*)> callback;
};

// Process-wide notifications between parts that do not know each other. Handlers run at
// once, on the notifier's thread, in the order they subscribed, while the bus holds its
// lock. Hence:
// - once Unsubscribe returns, no handler of that subscription is running or will run,
//   so a window may be destroyed right after unsubscribing;
// - a handler must return quickly and must not call the bus: doing so on the thread that
//   holds the lock throws std::system_error (resource_deadlock_would_occur) instead of
//   hanging. A handler posts its real work to a thread, after copying what its parameter
//   points to (that data is valid only during the call).
class EventBus {
public:
    static EventBus& GetInstance();

    // Adds the subscription at the end of the id's list. A null subscription is ignored.
    void Subscribe(int id, std::shared_ptr<Event> event);
    void Subscribe(AppEvent id, std::shared_ptr<Event> event) { Subscribe(static_cast<int>(id), std::move(event)); }

    // Removes every subscription of `id` whose owner is `owner`; other ids are untouched.
    void Unsubscribe(int id, const void* owner);
    void Unsubscribe(AppEvent id, const void* owner) { Unsubscribe(static_cast<int>(id), owner); }

    // Calls every subscribed callback of `id` with the address of a copy of `param`.
    void Notify(int id, std::int64_t param);
    void Notify(AppEvent id, std::int64_t param) { Notify(static_cast<int>(id), param); }

    // The parameter form of an address, and the address a handler gets back from it.
    static std::int64_t PointerParam(const void* p) {
        return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
    }
    template <class T>
    static T* ParamPointer(void* arg) {
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(*static_cast<std::int64_t*>(arg)));
    }
    static std::int64_t ParamValue(void* arg) { return *static_cast<std::int64_t*>(arg); }

    EventBus() = default;  // the process uses GetInstance(); tests may make their own
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

private:
    // Holds the bus mutex for one operation and refuses to take it twice on one thread.
    class Lock {
    public:
        explicit Lock(EventBus& bus);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        EventBus& bus_;
    };

    std::mutex mutex_;
    std::atomic<std::thread::id> holder_{};
    std::map<int, std::list<std::shared_ptr<Event>>> events_;
};
