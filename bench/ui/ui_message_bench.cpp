// Window messages and input: a synchronous send from a worker thread to a window on
// the UI thread (the phone-list hand-off and the open-phone call take this path), a
// posted message, and a click routed through a window of 300 controls.
#include <benchmark/benchmark.h>

#include <memory>

#include "ui/base/framework_thread.h"
#include "ui/base/task_threads.h"
#include "ui/base/waitable_event.h"
#include "ui/ui.h"

namespace {

// The UI thread: registers as thread 0 and owns one window that answers message 3060.
class UiThread : public nbase::FrameworkThread {
public:
    UiThread() : nbase::FrameworkThread("bench ui") {}
    ~UiThread() override { Stop(); }
    ui::HWND window() const { return window_; }

    void CreateWindowAndWait() {
        nbase::WaitableEvent done;
        nbase::TaskThreads::Post(ui::kUiThreadId, [this, &done] {
            window_obj_ = std::make_unique<Answering>();
            window_ = window_obj_->Create(nullptr, L"bench", 0, 0, false);
            done.Signal();
        });
        done.Wait();
    }
    void DestroyWindowAndWait() {
        nbase::WaitableEvent done;
        nbase::TaskThreads::Post(ui::kUiThreadId, [this, &done] {
            window_obj_.reset();
            done.Signal();
        });
        done.Wait();
    }

private:
    struct Answering : ui::Window {
        ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override {
            if (msg == 3060) return l + 1;
            return ui::Window::HandleMessage(msg, w, l);
        }
    };
    void StartUp() override { nbase::TaskThreads::Attach(ui::kUiThreadId); }
    void ShutDown() override { nbase::TaskThreads::Detach(); }

    std::unique_ptr<Answering> window_obj_;
    ui::HWND window_ = nullptr;
};

void BM_SendMessageFromWorker(benchmark::State& state) {
    UiThread ui_thread;
    ui_thread.Start(nbase::MessageLoop::Type::kUI);
    ui_thread.CreateWindowAndWait();
    const ui::HWND h = ui_thread.window();
    ui::LPARAM v = 0;
    for (auto _ : state) {
        v = ui::SendMessage(h, 3060, 0, v);
        benchmark::DoNotOptimize(v);
    }
    ui_thread.DestroyWindowAndWait();
}
BENCHMARK(BM_SendMessageFromWorker);

// A window on this thread with 100 rows of a label and two buttons; one click on the
// last row's button per iteration (move, press, release and the click handler).
void BM_ClickRouting(benchmark::State& state) {
    nbase::MessageLoop loop(nbase::MessageLoop::Type::kUI);
    nbase::TaskThreads::Attach(ui::kUiThreadId);
    {
        ui::Window window;
        auto* root = new ui::VBox;
        ui::Button* target = nullptr;
        for (int i = 0; i < 100; ++i) {
            auto* row = new ui::HBox;
            row->SetFixedHeight(8);
            auto* label = new ui::Label;
            label->SetFixedWidth(100);
            row->Add(label);
            for (int b = 0; b < 2; ++b) {
                auto* button = new ui::Button;
                button->SetFixedWidth(50);
                button->SetFixedHeight(8);
                row->Add(button);
                target = button;
            }
            root->Add(row);
        }
        int clicks = 0;
        target->AttachClick([&](ui::EventArgs*) { return ++clicks, true; });
        window.AttachBox(root);
        window.Create(nullptr, L"bench", 0, 0, false, ui::UiRect(0, 0, 400, 800));
        window.LayoutIfNeeded();
        const ui::UiRect r = target->GetPos();
        const ui::LPARAM pt = ui::MakePointParam(static_cast<int>(r.left + 2), static_cast<int>(r.top + 2));
        for (auto _ : state) {
            window.SendMessage(ui::WM_MOUSEMOVE, 0, pt);
            window.SendMessage(ui::WM_LBUTTONDOWN, 0, pt);
            window.SendMessage(ui::WM_LBUTTONUP, 0, pt);
        }
        if (clicks != static_cast<int>(state.iterations())) state.SkipWithError("a click was lost");
        window.DestroyWindow();
    }
    loop.RunUntilIdle();
    nbase::TaskThreads::Detach();
}
BENCHMARK(BM_ClickRouting);

}  // namespace

BENCHMARK_MAIN();
