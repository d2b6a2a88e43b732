#include "core/model/event_bus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::shared_ptr<Event> Sub(const void* owner, std::function<void(void*)> callback) {
    return std::make_shared<Event>(Event{owner, std::move(callback)});
}

// Each test has a bus of its own; the process-wide one is the same class.
class EventBusTest : public ::testing::Test {
protected:
    EventBus bus_;
    std::string log_;
    int window_a_ = 0, window_b_ = 0;  // stand-ins for two windows' addresses

    auto Log(std::string text) {
        return [this, text](void*) { log_ += text; };
    }
};

}  // namespace

TEST(AppEventIds, MatchTheirNumbers) {
    struct Case {
        AppEvent id;
        int number;
    };
    const Case cases[] = {
        {AppEvent::InstancesChanged, 0}, {AppEvent::CloseForUpdate, 4},  {AppEvent::UploadProgress, 5},
        {AppEvent::RenewDevice, 6},      {AppEvent::ErrorMessage, 7},    {AppEvent::GroupsChanged, 8},
        {AppEvent::OpenStore, 9},        {AppEvent::AccountSwitched, 11}, {AppEvent::RenewSelectionChanged, 13},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<int>(c.id), c.number);
    EXPECT_EQ(&EventBus::GetInstance(), &EventBus::GetInstance());
}

TEST_F(EventBusTest, HandlersRunInSubscriptionOrderOnlyForTheirIdAndSeeACopyOfTheParameter) {
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_a_, Log("a")));
    bus_.Subscribe(AppEvent::GroupsChanged, Sub(&window_a_, Log("groups")));
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_b_, Log("b")));
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_b_, nullptr));  // kept, skipped
    bus_.Subscribe(AppEvent::InstancesChanged, nullptr);                  // ignored
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_a_, Log("c")));
    bus_.Notify(AppEvent::InstancesChanged, 0);
    EXPECT_EQ(log_, "abc");

    // Nothing subscribed, or an id outside the table: nothing happens.
    bus_.Notify(AppEvent::ErrorMessage, EventBus::PointerParam(L"x"));
    bus_.Notify(12345, 1);
    EXPECT_EQ(log_, "abc");

    // Every handler gets the address of the same copy of the parameter.
    std::int64_t param = 42;
    const void* first_address = nullptr;
    bool same_copy = false;
    bus_.Subscribe(AppEvent::OpenStore, Sub(&window_a_, [&](void* arg) {
        first_address = arg;
        EXPECT_EQ(EventBus::ParamValue(arg), 42);
    }));
    bus_.Subscribe(AppEvent::OpenStore, Sub(&window_b_, [&](void* arg) { same_copy = arg == first_address; }));
    bus_.Notify(AppEvent::OpenStore, param);
    EXPECT_NE(first_address, &param);
    EXPECT_TRUE(same_copy);

    // An address parameter is reached through one more indirection.
    const std::wstring error = L"网络错误，请检查网络重试";
    std::wstring shown;
    bus_.Subscribe(AppEvent::ErrorMessage, Sub(&window_a_, [&](void* arg) {
        shown = *EventBus::ParamPointer<const std::wstring>(arg);
    }));
    bus_.Notify(AppEvent::ErrorMessage, EventBus::PointerParam(&error));
    EXPECT_EQ(shown, error);
}

TEST_F(EventBusTest, UnsubscribeRemovesEveryEntryOfThatOwnerForThatIdOnly) {
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_a_, Log("a1")));
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_b_, Log("b")));
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_a_, Log("a2")));
    bus_.Subscribe(AppEvent::GroupsChanged, Sub(&window_a_, Log("g")));

    bus_.Unsubscribe(AppEvent::InstancesChanged, &window_a_);
    bus_.Unsubscribe(AppEvent::UploadProgress, &window_a_);  // never subscribed: nothing
    bus_.Notify(AppEvent::InstancesChanged, 0);
    bus_.Notify(AppEvent::GroupsChanged, 0);
    EXPECT_EQ(log_, "bg");

    // A list that became empty still takes new subscriptions in order.
    bus_.Unsubscribe(AppEvent::InstancesChanged, &window_b_);
    bus_.Notify(AppEvent::InstancesChanged, 0);
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_b_, Log("1")));
    bus_.Subscribe(AppEvent::InstancesChanged, Sub(&window_a_, Log("2")));
    bus_.Notify(AppEvent::InstancesChanged, 0);
    EXPECT_EQ(log_, "bg12");
}

TEST_F(EventBusTest, AHandlerThatCallsTheBusGetsAnErrorInsteadOfAHang) {
    bus_.Subscribe(AppEvent::AccountSwitched, Sub(&window_a_, [&](void*) {
        bus_.Unsubscribe(AppEvent::AccountSwitched, &window_a_);
    }));
    try {
        bus_.Notify(AppEvent::AccountSwitched, 0);
        FAIL() << "a re-entrant call must not pass";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_deadlock_would_occur);
    }
    // The bus is usable afterwards, and the refused call changed nothing.
    bus_.Unsubscribe(AppEvent::AccountSwitched, &window_a_);
    bus_.Subscribe(AppEvent::AccountSwitched, Sub(&window_b_, Log("ok")));
    bus_.Notify(AppEvent::AccountSwitched, 0);
    EXPECT_EQ(log_, "ok");
}

// Notify holds the lock while handlers run, so an Unsubscribe from another thread waits
// for a running handler: once it returns, the window's handler is neither running nor
// called again, and the window may be destroyed.
TEST_F(EventBusTest, UnsubscribeWaitsForARunningHandlerOnAnotherThread) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    bool handler_done = false;
    int calls = 0;
    bus_.Subscribe(AppEvent::UploadProgress, Sub(&window_a_, [&](void*) {
        ++calls;
        if (calls == 1) {
            entered.set_value();
            released.wait();
        }
        handler_done = true;
    }));
    std::thread notifier([&] { bus_.Notify(AppEvent::UploadProgress, 0); });
    entered.get_future().wait();

    auto unsubscribed = std::async(std::launch::async, [&] {
        bus_.Unsubscribe(AppEvent::UploadProgress, &window_a_);
        return handler_done;
    });
    // A subscription made meanwhile waits too, and the running Notify does not reach it.
    int late_calls = 0;
    auto subscribed = std::async(std::launch::async, [&] {
        bus_.Subscribe(AppEvent::UploadProgress, Sub(&window_b_, [&](void*) { ++late_calls; }));
    });
    EXPECT_EQ(unsubscribed.wait_for(50ms), std::future_status::timeout) << "must wait for the handler";
    EXPECT_EQ(subscribed.wait_for(0ms), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(unsubscribed.get()) << "returned only after the handler finished";
    subscribed.get();
    notifier.join();
    EXPECT_EQ(late_calls, 0);

    bus_.Notify(AppEvent::UploadProgress, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(late_calls, 1);
}
