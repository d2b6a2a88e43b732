// A long text in an edit field: 720,000 characters (about 1 MB in UTF-8, a fifth of them
// CJK) pasted into a one-line search box and a multi-line field, searched, clicked into,
// typed into, pasted into, deleted in, and repainted while the caret blinks. Each step is
// one user action and should answer well within 100 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ui/core/clipboard.h"
#include "ui/render/render_context.h"
#include "ui/render/window_renderer.h"
#include "ui/ui.h"

namespace {

std::wstring LongText() {
    // 36 characters, 7 of them CJK: 20,000 times is 720,000 characters, 1,000,000 bytes.
    const std::wstring chunk = L"云手机设备号ab CPH-DEV-0002 copy 复 ok.";
    std::wstring text;
    text.reserve(chunk.size() * 20000);
    for (int i = 0; i < 20000; ++i) text += chunk;
    return text;
}

class FixedClipboard : public ui::IClipboard {
public:
    std::optional<std::wstring> GetText() override { return text; }
    bool SetText(const std::wstring& t) override {
        text = t;
        return true;
    }
    std::wstring text;
};

struct EditBench {
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<ui::WindowRenderer> renderer;
    std::shared_ptr<FixedClipboard> clipboard = std::make_shared<FixedClipboard>();
    ui::RichEdit* edit = nullptr;

    explicit EditBench(const wchar_t* name) {
        ui::BindUiThread();
        auto& g = ui::GlobalManager::Instance();
        if (!g.IsStarted()) {
            g.Startup((std::filesystem::path(UI_TEST_SKINS) / "res").wstring(), {}, L"themes/default", L"lang/zh_CN");
        }
        clipboard->text = LongText();
        ui::SetClipboard(clipboard);
        window = std::make_unique<ui::Window>();
        window->BuildFromLayout(L"formDeck/edit_form.xml");
        renderer = std::make_unique<ui::WindowRenderer>(*window);
        renderer->Render();
        edit = dynamic_cast<ui::RichEdit*>(window->FindControl(name));
        edit->SetCaretShown(true);
    }
    ~EditBench() { ui::SetClipboard(nullptr); }

    // Each paste changes the text (two texts in turn), so each is laid out anew.
    void Paste() {
        if (clipboard->text.back() == L'!')
            clipboard->text.pop_back();
        else
            clipboard->text += L'!';
        edit->SetSelAll();
        edit->Paste();
        renderer->Render();
    }
    void Mouse(ui::EventType type, ui::UiPoint pt) {
        ui::EventArgs e;
        e.Type = type;
        e.pSender = edit;
        e.ptMouse = pt;
        edit->SendEvent(e);
    }
    // A click in the middle of the field, and the repaint that shows the caret there.
    void Click() {
        const ui::UiRect rc = edit->GetPos();
        const ui::UiPoint at{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        Mouse(ui::kEventMouseButtonDown, at);
        Mouse(ui::kEventMouseButtonUp, at);
        renderer->Render();
    }
};

void BM_PasteLongText(benchmark::State& state, const wchar_t* name) {
    EditBench bench(name);
    for (auto _ : state) bench.Paste();
}
BENCHMARK_CAPTURE(BM_PasteLongText, search_box, L"edit_plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PasteLongText, multi_line, L"edit_multi")->Unit(benchmark::kMillisecond);

// What a search reads from the box: the text, then a look for it in a name.
void BM_SearchLongText(benchmark::State& state) {
    EditBench bench(L"edit_plain");
    bench.Paste();
    const std::wstring name = L"CPH-DEV-0002";
    for (auto _ : state) {
        const std::wstring text = bench.edit->GetText();
        benchmark::DoNotOptimize(name.find(text));
        benchmark::DoNotOptimize(text.find(name));
    }
}
BENCHMARK(BM_SearchLongText)->Unit(benchmark::kMillisecond);

void BM_ClickIntoLongText(benchmark::State& state, const wchar_t* name) {
    EditBench bench(name);
    bench.Paste();
    for (auto _ : state) bench.Click();
}
BENCHMARK_CAPTURE(BM_ClickIntoLongText, search_box, L"edit_plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClickIntoLongText, multi_line, L"edit_multi")->Unit(benchmark::kMillisecond);

// The caret blinking in the box: a repaint with no change of the text.
void BM_CaretBlinkRepaint(benchmark::State& state, const wchar_t* name) {
    EditBench bench(name);
    bench.Paste();
    bench.Click();
    for (auto _ : state) {
        bench.edit->Invalidate();
        bench.renderer->Render();
    }
}
BENCHMARK_CAPTURE(BM_CaretBlinkRepaint, search_box, L"edit_plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CaretBlinkRepaint, multi_line, L"edit_multi")->Unit(benchmark::kMillisecond);

// One character typed at the caret in the middle of the text, then shown.
void BM_TypeIntoLongText(benchmark::State& state, const wchar_t* name) {
    EditBench bench(name);
    bench.Paste();
    bench.Click();
    for (auto _ : state) {
        bench.edit->ReplaceSel(L"x");
        bench.renderer->Render();
    }
}
BENCHMARK_CAPTURE(BM_TypeIntoLongText, search_box, L"edit_plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeIntoLongText, multi_line, L"edit_multi")->Unit(benchmark::kMillisecond);

// The caret put in the middle of the long text (not just of the field) and shown there.
void CaretToMiddle(EditBench& bench) {
    const int middle = static_cast<int>(bench.edit->GetText().size() / 2);
    bench.edit->SetSel(middle, middle);
    bench.renderer->Render();
}

// A short clipboard text pasted in the middle of the long text, then shown.
void BM_PasteIntoLongText(benchmark::State& state, const wchar_t* name) {
    EditBench bench(name);
    bench.Paste();
    CaretToMiddle(bench);
    bench.clipboard->text = L"粘贴 paste 文字";
    for (auto _ : state) {
        bench.edit->Paste();
        bench.renderer->Render();
    }
}
BENCHMARK_CAPTURE(BM_PasteIntoLongText, search_box, L"edit_plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PasteIntoLongText, multi_line, L"edit_multi")->Unit(benchmark::kMillisecond);

// Backspace in the middle of the long text, then shown.
void BM_DeleteInLongText(benchmark::State& state, const wchar_t* name) {
    EditBench bench(name);
    bench.Paste();
    CaretToMiddle(bench);
    for (auto _ : state) {
        bench.edit->Backspace();
        bench.renderer->Render();
    }
}
BENCHMARK_CAPTURE(BM_DeleteInLongText, search_box, L"edit_plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeleteInLongText, multi_line, L"edit_multi")->Unit(benchmark::kMillisecond);

// The long text pasted into an empty box: nothing of it was laid out before.
void BM_PasteIntoEmptyBox(benchmark::State& state, const wchar_t* name) {
    EditBench bench(name);
    for (auto _ : state) {
        state.PauseTiming();
        bench.edit->SetText(L"");
        bench.renderer->Render();
        state.ResumeTiming();
        bench.edit->Paste();
        bench.renderer->Render();
    }
}
BENCHMARK_CAPTURE(BM_PasteIntoEmptyBox, search_box, L"edit_plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PasteIntoEmptyBox, multi_line, L"edit_multi")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
