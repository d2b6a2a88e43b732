// A phone window's view: 720 x 1280 pictures through onFrame and painted into the
// window's 405 x 720 target, portrait and landscape, with the picture at the view's size
// (the producer scaled it) or at its own (the view scales), beside bare libyuv doing the
// same rotation and scaling into a reused buffer.
#include <benchmark/benchmark.h>

#include <libyuv/planar_functions.h>
#include <libyuv/rotate_argb.h>
#include <libyuv/scale_argb.h>

#include <vector>

#include "pad/video_view.h"
#include "ui/render/bitmap.h"
#include "ui/render/render_context.h"

namespace {

constexpr int kShort = 405;
constexpr int kLong = 720;

// args: orientation (1 portrait, 0 landscape), 1 when the picture is at the view's size.
void Sizes(const benchmark::State& state, int* viewW, int* viewH, int* picW, int* picH) {
    const bool portrait = state.range(0) == 1;
    *viewW = portrait ? kShort : kLong;
    *viewH = portrait ? kLong : kShort;
    const bool atViewSize = state.range(1) == 1;
    // Pictures are always portrait; the view turns them for landscape.
    *picW = atViewSize ? kShort : 720;
    *picH = atViewSize ? kLong : 1280;
}

std::vector<uint32_t> Picture(int w, int h) {
    std::vector<uint32_t> p(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return p;
}

void BM_ViewFrameAndPaint(benchmark::State& state) {
    int viewW, viewH, picW, picH;
    Sizes(state, &viewW, &viewH, &picW, &picH);
    ui::DuiVideoView view;
    view.SetOrientation(static_cast<int>(state.range(0)));
    view.SetPlacement(ui::UiRect(0, 0, viewW, viewH));
    const auto picture = Picture(picW, picH);
    const int size = picW * picH * 4;
    ui::Bitmap target(viewW, viewH);
    auto render = ui::CreateRenderContext(target);
    const ui::UiRect all(0, 0, viewW, viewH);
    for (auto _ : state) {
        view.onFrame(picW, picH, picture.data(), size, static_cast<int>(state.range(0)));
        view.Paint(*render, all);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareLibyuv(benchmark::State& state) {
    int viewW, viewH, picW, picH;
    Sizes(state, &viewW, &viewH, &picW, &picH);
    const bool portrait = state.range(0) == 1;
    const auto picture = Picture(picW, picH);
    const int orientedW = portrait ? picW : picH;
    const int orientedH = portrait ? picH : picW;
    std::vector<uint32_t> oriented(static_cast<std::size_t>(orientedW) * static_cast<std::size_t>(orientedH));
    std::vector<uint32_t> out(static_cast<std::size_t>(viewW) * static_cast<std::size_t>(viewH));
    const auto* src = reinterpret_cast<const uint8_t*>(picture.data());
    auto* mid = reinterpret_cast<uint8_t*>(oriented.data());
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    for (auto _ : state) {
        if (portrait) {
            libyuv::ARGBCopy(src, picW * 4, mid, orientedW * 4, picW, picH);
        } else {
            libyuv::ARGBRotate(src, picW * 4, mid, orientedW * 4, picW, picH, libyuv::kRotate270);
        }
        if (orientedW != viewW || orientedH != viewH) {
            libyuv::ARGBScale(mid, orientedW * 4, orientedW, orientedH, dst, viewW * 4, viewW, viewH,
                              libyuv::kFilterBilinear);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"portrait", "at_view_size"});
    for (int orientation : {1, 0}) {
        for (int atViewSize : {1, 0}) b->Args({orientation, atViewSize});
    }
}

BENCHMARK(BM_ViewFrameAndPaint)->Apply(Args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLibyuv)->Apply(Args)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
