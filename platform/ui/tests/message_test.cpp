#include <atomic>
#include <optional>
#include <thread>

#include "ui/base/message_loop.h"
#include "ui/base/waitable_event.h"
#include "ui/core/ui_thread.h"
#include "window_test_env.h"

namespace {

using namespace std::chrono_literals;
using ui_test::TestForm;

constexpr ui::UINT kOpenPad = 3056;
constexpr ui::UINT kGetSetting = 3060;

// Answers the main window's custom messages and records the thread each ran on.
struct MessageLog : ui::IUIMessageFilter {
    std::vector<std::pair<ui::UINT, ui::WPARAM>> seen;
    std::vector<std::thread::id> threads;
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, bool& handled) override {
        if (msg < 3049 || msg > 3086) return 0;
        seen.emplace_back(msg, w);
        threads.push_back(std::this_thread::get_id());
        handled = true;
        return msg == kGetSetting ? l + 1 : 0;
    }
};

class MessageTest : public ui_test::WindowTest {};

TEST_F(MessageTest, SendFromAWorkerRunsOnTheUiThreadAndReturnsTheAnswer) {
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    MessageLog handler;
    main->AddMessageFilter(&handler);
    const ui::HWND h = main->GetHWND();

    std::atomic<ui::LRESULT> answer{-1};
    std::thread worker([&] { answer = ui::SendMessage(h, kGetSetting, 0, 41); });
    ASSERT_TRUE(driver->RunUntil([&] { return answer != -1; }));
    worker.join();
    EXPECT_EQ(answer, 42);
    ASSERT_EQ(handler.threads.size(), 1u);
    EXPECT_EQ(handler.threads[0], std::this_thread::get_id());

    // On the UI thread it runs at once.
    EXPECT_EQ(ui::SendMessage(h, kGetSetting, 0, 9), 10);

    // A window that is gone answers at once, from any thread.
    main->RemoveMessageFilter(&handler);
    main->DestroyWindow();
    std::atomic<bool> returned{false};
    std::thread late([&] {
        EXPECT_EQ(ui::SendMessage(h, kGetSetting, 0, 1), 0);
        returned = true;
    });
    late.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ui::PostMessage(h, kOpenPad));
}

TEST_F(MessageTest, ASenderWaitingForAWindowDestroyedMeanwhileGetsZero) {
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    const ui::HWND h = main->GetHWND();
    std::atomic<ui::LRESULT> answer{-1};
    std::thread worker([&] { answer = ui::SendMessage(h, kGetSetting, 0, 1); });
    // The message is queued behind this close; wait until the worker is blocked in it.
    std::this_thread::sleep_for(20ms);
    main->DestroyWindow();
    ASSERT_TRUE(driver->RunUntil([&] { return answer != -1; }));
    worker.join();
    EXPECT_EQ(answer, 0);
}

// A sender with a time-out gets nothing back while the UI thread is busy and the answer
// once it runs; once the loop has ended, closing the UI queue answers every sender
// (waiting or new) with 0 at once.
TEST_F(MessageTest, TimedSendsAndAClosedQueueNeverLeaveASenderWaiting) {
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    MessageLog handler;
    main->AddMessageFilter(&handler);
    const ui::HWND h = main->GetHWND();

    std::optional<ui::LRESULT> timed = -1;
    std::thread busy([&] { timed = ui::SendMessageTimeout(h, kGetSetting, 0, 1, 50ms); });
    busy.join();  // this (the UI) thread runs nothing meanwhile
    EXPECT_EQ(timed, std::nullopt);
    std::thread answered([&] { timed = ui::SendMessageTimeout(h, kGetSetting, 0, 1, 10s); });
    ASSERT_TRUE(driver->RunUntil([&] { return handler.seen.size() == 2; }));
    answered.join();
    EXPECT_EQ(timed, 2);

    // The UI loop ends (a quit signal) with the window still open: a send now waits
    // until shut-down closes the queue.
    nbase::MessageLoop::Current()->Quit();
    std::atomic<ui::LRESULT> waiting{-1};
    std::thread sender([&] { waiting = ui::SendMessage(h, kGetSetting, 0, 5); });
    std::this_thread::sleep_for(20ms);  // into its wait
    ui::CloseUiThreadQueue();
    sender.join();
    EXPECT_EQ(waiting, 0);
    std::thread late([&] {
        EXPECT_EQ(ui::SendMessage(h, kGetSetting, 0, 5), 0);
        EXPECT_EQ(ui::SendMessageTimeout(h, kGetSetting, 0, 5, 10s), 0);
    });
    late.join();
    EXPECT_FALSE(ui::PostMessage(h, kOpenPad));
    // The UI thread's own sends still run.
    EXPECT_EQ(ui::SendMessage(h, kGetSetting, 0, 7), 8);
    ui::OpenUiThreadQueue();
    main->RemoveMessageFilter(&handler);
}

TEST_F(MessageTest, PostedMessagesRunInOrderBehindEarlierWork) {
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    MessageLog handler;
    main->AddMessageFilter(&handler);
    std::vector<int> order;
    ui::PostToUiThread([&] { order.push_back(0); });
    EXPECT_TRUE(main->PostMessage(3067, 1));
    ui::PostToUiThread([&] { order.push_back(static_cast<int>(handler.seen.size())); });
    EXPECT_TRUE(ui::PostMessage(main->GetHWND(), 3067, 2));
    EXPECT_TRUE(handler.seen.empty());  // posting never runs the message at once
    driver->RunUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    ASSERT_EQ(handler.seen.size(), 2u);
    EXPECT_EQ(handler.seen[0].second, 1u);
    EXPECT_EQ(handler.seen[1].second, 2u);

    // A message posted to a window that closes before it runs is dropped.
    main->PostMessage(3067, 3);
    main->RemoveMessageFilter(&handler);
    main->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_EQ(handler.seen.size(), 2u);
}

TEST_F(MessageTest, SentMessagesAreAnsweredWhileAModalBoxRunsItsLoop) {
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    MessageLog handler;
    main->AddMessageFilter(&handler);
    const ui::HWND h = main->GetHWND();
    auto* box = new TestForm(L"MsgBox", L"box");
    ASSERT_TRUE(box->Create(h, L"", 0, 0));
    const ui::HWND box_handle = box->GetHWND();

    std::atomic<ui::LRESULT> answer{-1};
    std::thread worker;
    // Once the box's loop runs, a worker sends to the (disabled) main window; the box
    // closes only after the answer came back.
    ui::PostToUiThread([&] {
        worker = std::thread([&] {
            answer = ui::SendMessage(h, kGetSetting, 0, 99);
            ui::PostMessage(box_handle, ui::WM_CLOSE, 8);
        });
    });
    EXPECT_EQ(box->ShowModal(), 8u);
    worker.join();
    EXPECT_EQ(answer, 100);
    EXPECT_EQ(handler.seen.size(), 1u);
    main->DestroyWindow();  // before the handler goes
}

TEST_F(MessageTest, AutoResetEventHandOffWithATimedWait) {
    nbase::WaitableEvent handed_off(nbase::WaitableEvent::Reset::kAutomatic);
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    struct Signaller : ui::IUIMessageFilter {
        nbase::WaitableEvent* event;
        ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM, ui::LPARAM, bool& handled) override {
            if (msg == 3080) {
                handled = true;
                ui::PostToUiThread([e = event] { e->Signal(); });
            }
            return 0;
        }
    } signaller;
    signaller.event = &handed_off;
    main->AddMessageFilter(&signaller);
    std::atomic<int> result{-1};
    std::thread net([&] {
        ui::SendMessage(main->GetHWND(), 3080);
        result = handed_off.TimedWait(6000ms) ? 1 : 0;
    });
    ASSERT_TRUE(driver->RunUntil([&] { return result != -1; }));
    net.join();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(handed_off.IsSignaled());  // the wait took the signal
    EXPECT_FALSE(handed_off.TimedWait(1ms));
    main->DestroyWindow();  // before the filter goes
}

}  // namespace
