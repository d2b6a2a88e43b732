// Drawing: a full repaint of a 500 x 416 form with text and pictures against the
// repaint of one changed control, and the cost of one 720 x 1280 BGRA video frame
// arriving and being blitted into a control's rectangle (a 30 fps stream has 33 ms per
// frame; the view should take a small part of that).
//
// SKYLET_RENDER_SNAPSHOT=<file.png> also writes the bench form's picture there.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/render/render_context.h"
#include "ui/render/window_renderer.h"
#include "ui/ui.h"

namespace {

struct BenchForm {
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<ui::WindowRenderer> renderer;

    BenchForm() {
        ui::BindUiThread();
        auto& g = ui::GlobalManager::Instance();
        if (!g.IsStarted()) {
            g.Startup((std::filesystem::path(UI_TEST_SKINS) / "res").wstring(), {}, L"themes/default", L"lang/zh_CN");
        }
        window = std::make_unique<ui::Window>();
        window->BuildFromLayout(L"formDeck/render_bench_form.xml");
        renderer = std::make_unique<ui::WindowRenderer>(*window);
        renderer->Render();
        if (const char* snapshot = std::getenv("SKYLET_RENDER_SNAPSHOT")) ui::RenderWindowToPng(*window, snapshot);
    }
};

void BM_FullRepaint_500x416(benchmark::State& state) {
    BenchForm form;
    for (auto _ : state) {
        form.window->Invalidate(form.window->GetClientRect());
        benchmark::DoNotOptimize(form.renderer->Render());
    }
}
BENCHMARK(BM_FullRepaint_500x416)->Unit(benchmark::kMicrosecond);

// A button going hot and back: only its 80 x 24 rectangle is repainted.
void BM_OneControlRepaint(benchmark::State& state) {
    BenchForm form;
    ui::Control* button = form.window->FindControl(L"btn4");
    bool hot = false;
    for (auto _ : state) {
        hot = !hot;
        button->SetState(hot ? ui::kControlStateHot : ui::kControlStateNormal);
        benchmark::DoNotOptimize(form.renderer->Render());
    }
}
BENCHMARK(BM_OneControlRepaint)->Unit(benchmark::kMicrosecond);

// A label whose text changes (a count-down, a status line): layout of its text included.
void BM_OneLabelTextRepaint(benchmark::State& state) {
    BenchForm form;
    auto* label = dynamic_cast<ui::Label*>(form.window->FindControl(L"name4"));
    int n = 0;
    for (auto _ : state) {
        label->SetText(L"剩余时间 " + std::to_wstring(++n % 1000) + L" 秒");
        benchmark::DoNotOptimize(form.renderer->Render());
    }
}
BENCHMARK(BM_OneLabelTextRepaint)->Unit(benchmark::kMicrosecond);

// One decoded frame: copied into the view's bitmap (as the decode thread hands it
// over), then blitted into the view's rectangle on the window's surface.
void BM_VideoFrame720x1280(benchmark::State& state) {
    const int view_w = static_cast<int>(state.range(0)), view_h = static_cast<int>(state.range(1));
    const bool fast = state.range(2) != 0;
    const int w = 720, h = 1280;
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i % 4) == 3 ? 255 : (i * 7) & 0xFF);
    ui::Bitmap video;
    ui::Bitmap surface(view_w + 40, view_h + 40);
    auto render = ui::CreateRenderContext(surface);
    const ui::UiRect dest(20, 20, 20 + view_w, 20 + view_h);
    for (auto _ : state) {
        video.CopyFromBgra(frame.data(), w, h, w * 4);
        render->DrawBitmap(video, dest, {}, 255, fast ? ui::BlitQuality::kFast : ui::BlitQuality::kGood);
    }
    state.SetLabel(std::to_string(view_w) + "x" + std::to_string(view_h) + (fast ? " nearest" : " filtered"));
}
BENCHMARK(BM_VideoFrame720x1280)
    ->Args({720, 1280, 0})  // the frame at the view's own size: a plain copy
    ->Args({405, 720, 0})   // the phone window's usual view
    ->Args({405, 720, 1})
    ->Args({180, 320, 0})   // a preview tile
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
