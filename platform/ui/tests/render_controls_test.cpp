#include <gtest/gtest.h>

#include <unistd.h>

#include "render_test_util.h"
#include "ui_test_env.h"
#include "ui/render/image_loader.h"
#include "ui/render/window_renderer.h"

namespace {

using ui::UiRect;
using ui_test::ColorNear;
using ui_test::CountPixels;
using ui_test::IsDark;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
constexpr uint32_t kGrey = 0xFF808080, kMagenta = 0xFFFF00FF, kCyan = 0xFF00FFFF;

// Counts how often it is painted.
class PaintProbe : public ui::Control {
public:
    int paints = 0;
    void PaintContent(ui::IRenderContext& render, const UiRect& paint_rect) override {
        ++paints;
        Control::PaintContent(render, paint_rect);
    }
};

class RenderFormTest : public ui_test::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ui::ImageCache::Instance().Clear();
    }
    void TearDown() override {
        window_.reset();
        ui::ImageCache::Instance().Clear();
        SkinTest::TearDown();
    }
    void Build() {
        window_ = std::make_unique<ui::Window>();
        ASSERT_TRUE(window_->BuildFromLayout(L"formDeck/render_form.xml"));
        ASSERT_EQ(window_->GetClientRect(), UiRect(0, 0, 300, 200));
    }
    template <typename T = ui::Control>
    T* Find(const wchar_t* name) {
        auto* c = dynamic_cast<T*>(window_->FindControl(name));
        EXPECT_TRUE(c) << "no control named " << name;
        return c;
    }
    std::unique_ptr<ui::Window> window_;
};

TEST_F(RenderFormTest, ControlsPaintColoursPicturesAndBordersInPlace) {
    StartFromFolder();
    Build();
    ui::Bitmap b = ui::RenderWindow(*window_);
    ASSERT_EQ(b.GetWidth(), 300);
    ASSERT_EQ(b.GetHeight(), 200);
    EXPECT_TRUE(ColorNear(b, 20, 20, kRed));
    EXPECT_TRUE(ColorNear(b, 39, 39, kRed));
    EXPECT_TRUE(ColorNear(b, 290, 190, kWhite));  // the root's background below the rows
    // Nine-slice: corners keep 10 pixels, edges and middle stretch.
    EXPECT_TRUE(ColorNear(b, 45, 5, kRed));
    EXPECT_TRUE(ColorNear(b, 52, 5, kGreen));
    EXPECT_TRUE(ColorNear(b, 90, 20, kBlue));
    EXPECT_TRUE(ColorNear(b, 128, 20, kBlue));
    EXPECT_TRUE(ColorNear(b, 135, 35, kRed));
    EXPECT_TRUE(ColorNear(b, 135, 20, kGreen));
    // A 3-pixel border inside the control.
    EXPECT_TRUE(ColorNear(b, 180, 20, kBlue));
    EXPECT_TRUE(ColorNear(b, 182, 20, kBlue));
    EXPECT_TRUE(ColorNear(b, 184, 20, kWhite));
    EXPECT_TRUE(ColorNear(b, 219, 20, kBlue));
    // Round corners show the root behind them.
    EXPECT_TRUE(ColorNear(b, 221, 1, kWhite));
    EXPECT_TRUE(ColorNear(b, 240, 20, kGreen));
    // A picture faded to half over white.
    EXPECT_TRUE(ColorNear(b, 280, 20, 0xFF7F7FFF, 3));
    // JPEG stretched to 64 x 32; the first GIF frame with its transparent column.
    EXPECT_TRUE(ColorNear(b, 108, 56, kRed, 30));
    EXPECT_TRUE(ColorNear(b, 156, 56, kBlue, 30));
    EXPECT_TRUE(ColorNear(b, 165, 60, kWhite));
    EXPECT_TRUE(ColorNear(b, 190, 60, kGreen));
    // "dest" places the picture inside the control.
    EXPECT_TRUE(ColorNear(b, 208, 45, kBlack));
    EXPECT_TRUE(ColorNear(b, 219, 55, kGreen));
    EXPECT_TRUE(ColorNear(b, 230, 70, kBlack));

    // "alpha" fades the whole control over what lies behind it.
    Find(L"red")->SetAlpha(128);
    b = ui::RenderWindow(*window_);
    EXPECT_TRUE(ColorNear(b, 20, 20, 0xFFFF7F7F, 3));
}

TEST_F(RenderFormTest, PicturesComeFromTheSkinArchiveToo) {
    StartFromZip();
    Build();
    ui::Bitmap b = ui::RenderWindow(*window_);
    EXPECT_TRUE(ColorNear(b, 52, 5, kGreen));
    EXPECT_TRUE(ColorNear(b, 128, 20, kBlue));
    EXPECT_TRUE(ColorNear(b, 156, 56, kBlue, 30));
    EXPECT_TRUE(ColorNear(b, 190, 60, kGreen));
}

TEST_F(RenderFormTest, TextIsDrawnInsideItsControlOnly) {
    StartFromFolder();
    Build();
    ui::Bitmap b = ui::RenderWindow(*window_);
    // "Hello 你好" centred in (0,40)-(100,80): ink in both halves, none at the sides.
    EXPECT_GT(CountPixels(b, 5, 40, 50, 80, IsDark), 20);
    EXPECT_GT(CountPixels(b, 55, 40, 95, 80, IsDark), 20);
    EXPECT_EQ(CountPixels(b, 0, 40, 3, 80, IsDark), 0);
    EXPECT_EQ(CountPixels(b, 97, 40, 100, 80, IsDark), 0);
    // The long label is cut with an ellipsis at its right edge.
    EXPECT_GT(CountPixels(b, 0, 140, 60, 170, IsDark), 20);
    EXPECT_EQ(CountPixels(b, 60, 140, 120, 170, IsDark), 0);
    // The edit field shows its text; the empty one its prompt in the prompt colour.
    EXPECT_GT(CountPixels(b, 120, 140, 240, 170, IsDark), 20);
    auto blue = [](uint32_t c) { return (c & 0xFF) > 180 && ((c >> 16) & 0xFF) < 120; };
    EXPECT_GT(CountPixels(b, 240, 140, 300, 170, blue), 10);
    Find<ui::RichEdit>(L"prompt")->SetText(L"1");
    b = ui::RenderWindow(*window_);
    EXPECT_EQ(CountPixels(b, 240, 140, 300, 170, blue), 0);
}

TEST_F(RenderFormTest, ScrolledChildrenAreClippedToTheView) {
    StartFromFolder();
    Build();
    ui::Bitmap b = ui::RenderWindow(*window_);
    // The rows are 80 high in a 60-high view: the second row is cut at 140.
    EXPECT_TRUE(ColorNear(b, 50, 100, kMagenta));
    EXPECT_TRUE(ColorNear(b, 50, 130, kCyan));
    EXPECT_FALSE(ColorNear(b, 50, 141, kCyan));
    // The bar stands right of the rows, its thumb at the top.
    EXPECT_TRUE(ColorNear(b, 295, 90, 0xFFC6C6C6));
    EXPECT_TRUE(ColorNear(b, 295, 135, 0xFFEEEEEE));
    EXPECT_FALSE(ColorNear(b, 295, 90, kMagenta));

    auto* scroll = Find<ui::ScrollableBox>(L"scroll");
    scroll->SetScrollPosY(20);
    b = ui::RenderWindow(*window_);
    EXPECT_TRUE(ColorNear(b, 50, 95, kMagenta));
    EXPECT_TRUE(ColorNear(b, 50, 101, kCyan));
    EXPECT_TRUE(ColorNear(b, 50, 139, kCyan));
    EXPECT_TRUE(ColorNear(b, 295, 135, 0xFFC6C6C6));
    // The first row, scrolled up past the view, does not show above it.
    EXPECT_TRUE(ColorNear(b, 108, 56, kRed, 30));
    EXPECT_TRUE(ColorNear(b, 50, 79, kWhite));
}

TEST_F(RenderFormTest, StatePicturesFollowTheStateAndOnlyTheChangedControlRepaints) {
    StartFromFolder();
    Build();
    auto* probe = new PaintProbe;
    probe->SetFixedHeight(30);
    probe->SetBkColor(L"#FF123456");
    window_->GetRoot()->Add(probe);
    ui::WindowRenderer renderer(*window_);
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 300, 200));
    EXPECT_EQ(probe->paints, 1);
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 10, 185, 0xFF123456));
    EXPECT_TRUE(renderer.Render().IsEmpty());  // nothing invalidated

    auto* btn = Find(L"btn");
    const UiRect btn_rect(140, 0, 180, 40);
    ASSERT_EQ(btn->GetPos(), btn_rect);
    struct Step {
        std::function<void()> change;
        uint32_t color;
    } steps[] = {
        {[&] {}, kRed},
        {[&] { btn->SetState(ui::kControlStateHot); }, kGreen},
        {[&] { btn->SetState(ui::kControlStatePushed); }, kBlue},
        {[&] { btn->SetEnabled(false); }, kGrey},
        {[&] { btn->SetEnabled(true); }, kRed},
        // A badge over the normal picture (a red dot), then taken away again.
        {[&] { btn->ApplyAttribute(L"forenormalimage", L"file='../common/render_sprite.png' source='10,0,20,10'"); },
         kGreen},
        {[&] { btn->ApplyAttribute(L"forenormalimage", L""); }, kRed},
    };
    for (auto& step : steps) {
        step.change();
        UiRect painted = renderer.Render();
        if (!painted.IsEmpty()) {
            EXPECT_EQ(painted, btn_rect);
        }
        EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 160, 20, step.color));
        EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 20, 20, kRed));
    }
    EXPECT_EQ(probe->paints, 1);

    // A changed colour repaints that control's rectangle and nothing else.
    Find(L"red")->SetBkColor(L"#FF0000FF");
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 40, 40));
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 20, 20, kBlue));
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 52, 5, kGreen));
    EXPECT_EQ(probe->paints, 1);
    probe->SetBkColor(L"#FF654321");
    EXPECT_EQ(renderer.Render(), UiRect(0, 170, 300, 200));
    EXPECT_EQ(probe->paints, 2);
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 10, 185, 0xFF654321));

    // A new window size repaints everything.
    window_->Resize(320, 210);
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 320, 210));
    EXPECT_EQ(renderer.GetBitmap().GetWidth(), 320);
}

// Painted straight into pixels of the window's own (a window surface): the first paint, new
// pixels and a new size paint all of the window into them, later ones only what changed; pixels
// of another size are not used.
TEST_F(RenderFormTest, APaintGoesStraightIntoTheTargetsPixels) {
    StartFromFolder();
    Build();
    auto pixel = [](const std::vector<uint32_t>& px, int stride, int x, int y) {
        return px[size_t(y) * size_t(stride / 4) + size_t(x)];
    };
    constexpr int kStride = 300 * 4 + 64;  // rows longer than the window, as a surface's may be
    std::vector<uint32_t> first(size_t(kStride / 4) * 200, 0xDEADBEEFu), second(first.size(), 0xDEADBEEFu);
    ui::WindowRenderer renderer(*window_);
    renderer.UseTarget(reinterpret_cast<uint8_t*>(first.data()), 300, 200, kStride);
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 300, 200));
    EXPECT_TRUE(renderer.DrawsIntoTarget());
    EXPECT_EQ(renderer.GetBitmap().GetBits(), reinterpret_cast<uint8_t*>(first.data()));
    EXPECT_EQ(pixel(first, kStride, 20, 20), kRed);
    EXPECT_EQ(pixel(first, kStride, 300, 0), 0xDEADBEEFu) << "beyond the row: untouched";

    // A change repaints its rectangle in the same pixels.
    Find(L"red")->SetBkColor(L"#FF0000FF");
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 40, 40));
    EXPECT_EQ(pixel(first, kStride, 20, 20), kBlue);

    // New pixels (a surface made anew): all of the window goes into them.
    renderer.UseTarget(reinterpret_cast<uint8_t*>(second.data()), 300, 200, kStride);
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 300, 200));
    EXPECT_EQ(pixel(second, kStride, 20, 20), kBlue);
    EXPECT_EQ(pixel(second, kStride, 160, 20), kRed);  // the button

    // Pixels of another size than the window, or none: the renderer's own bitmap, painted whole.
    window_->Resize(320, 210);
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 320, 210));
    EXPECT_FALSE(renderer.DrawsIntoTarget());
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 20, 20, kBlue));
    window_->Resize(300, 200);
    renderer.UseTarget(nullptr, 0, 0, 0);
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 300, 200));
    EXPECT_FALSE(renderer.DrawsIntoTarget());
    // Back on the first pixels: what they hold is not trusted, all of the window is painted.
    std::fill(first.begin(), first.end(), 0xDEADBEEFu);
    renderer.UseTarget(reinterpret_cast<uint8_t*>(first.data()), 300, 200, kStride);
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 300, 200));
    EXPECT_EQ(pixel(first, kStride, 160, 20), kRed);
    // A row length the bitmap cannot take: refused, and not tried again at every paint.
    std::vector<uint32_t> odd(size_t(300 * 200 + 200), 0);
    renderer.UseTarget(reinterpret_cast<uint8_t*>(odd.data()), 300, 200, 300 * 4 + 2);
    EXPECT_EQ(renderer.Render(), UiRect(0, 0, 300, 200));
    EXPECT_FALSE(renderer.DrawsIntoTarget());
    EXPECT_TRUE(renderer.Render().IsEmpty());
}

TEST_F(RenderFormTest, CheckMarkAndEditCaretAndSelection) {
    StartFromFolder();
    Build();
    ui::WindowRenderer renderer(*window_);
    renderer.Render();
    const ui::Bitmap& b = renderer.GetBitmap();
    // The check box of a skin without pictures: an empty box, ticked when selected.
    EXPECT_TRUE(ColorNear(b, 253, 60, kWhite));
    EXPECT_TRUE(ColorNear(b, 246, 60, 0xFF8A8A8A, 40));
    Find<ui::CheckBox>(L"check")->Selected(true, false);
    renderer.Render();
    EXPECT_TRUE(ColorNear(b, 249, 55, 0xFF2B7CD3));
    EXPECT_GT(CountPixels(b, 246, 53, 260, 67, [](uint32_t c) { return c == kWhite; }), 3);
    // An option of a group in its place draws no box, selected or not.
    auto* check = Find<ui::CheckBox>(L"check");
    auto* row = check->GetParent();
    ASSERT_TRUE(row);
    auto* tab = new ui::Option;
    tab->ApplyAttribute(L"group", L"tabs");
    tab->ApplyAttribute(L"width", L"56");
    tab->ApplyAttribute(L"height", L"40");
    ASSERT_TRUE(row->Remove(check));
    ASSERT_TRUE(row->Add(tab));
    for (bool selected : {false, true}) {
        tab->Selected(selected, false);
        renderer.Render();
        EXPECT_EQ(CountPixels(b, 244, 50, 262, 70, [](uint32_t c) { return c != kWhite; }), 0) << selected;
    }
    // Its selected colour and border colour, only while selected.
    tab->ApplyAttribute(L"selectednormalcolor", L"#FF00FF00");
    tab->ApplyAttribute(L"bordersize", L"2");
    tab->ApplyAttribute(L"bordercolor", L"#FF0000FF");
    tab->ApplyAttribute(L"selectedbordercolor", L"#FFFF0000");
    renderer.Render();
    EXPECT_TRUE(ColorNear(b, 270, 60, 0xFF00FF00));
    EXPECT_TRUE(ColorNear(b, tab->GetPos().left + 1, 60, 0xFFFF0000));
    tab->Selected(false, false);
    renderer.Render();
    EXPECT_TRUE(ColorNear(b, 270, 60, kWhite));
    EXPECT_TRUE(ColorNear(b, tab->GetPos().left + 1, 60, 0xFF0000FF));

    auto* edit = Find<ui::RichEdit>(L"edit");
    ui::Bitmap before = ui::RenderWindow(*window_);
    edit->SetCaretShown(true);
    renderer.Render();
    // The caret is one thin column after the text, as high as a line.
    int min_x = 1000, max_x = -1, rows = 0;
    for (int y = 140; y < 170; ++y) {
        bool row = false;
        for (int x = 120; x < 240; ++x) {
            if (b.GetPixel(x, y) != before.GetPixel(x, y)) {
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
                row = true;
            }
        }
        rows += row;
    }
    EXPECT_LE(max_x - min_x, 1);
    EXPECT_GT(min_x, 130);
    EXPECT_GE(rows, 12);

    edit->SetCaretShown(false);
    edit->SetSel(1, 3);
    renderer.Render();
    auto selection = [](uint32_t c) { return c == 0xFFADD6FF; };
    int selected = CountPixels(b, 120, 140, 240, 170, selection);
    EXPECT_GT(selected, 50);
    // Only the two selected characters: the start of the text is not highlighted.
    EXPECT_EQ(CountPixels(b, 120, 140, 122, 170, selection), 0);
    edit->SetSelAll();
    renderer.Render();
    EXPECT_GT(CountPixels(b, 120, 140, 240, 170, selection), selected * 2);
}

TEST_F(RenderFormTest, SelectedListRowsShowTheirSelectedLook) {
    StartFromFolder();
    window_ = std::make_unique<ui::Window>();
    auto* list = new ui::VListBox;
    list->SetBkColor(L"#FFFFFFFF");
    window_->AttachBox(list);
    window_->Resize(100, 90);
    for (int i = 0; i < 3; ++i) {
        auto* row = new ui::ListContainerElement;
        row->SetFixedHeight(30);
        row->ApplyAttribute(L"normalcolor", L"#FFEEEEEE");
        row->ApplyAttribute(L"selectednormalcolor", L"#FF0000FF");
        row->ApplyAttribute(L"selectedhotimage", L"file='common/render_sprite.png' source='10,0,20,10'");
        list->Add(row);
    }
    ui::WindowRenderer renderer(*window_);
    renderer.Render();
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 50, 45, 0xFFEEEEEE));
    ASSERT_TRUE(list->SelectItem(1));
    renderer.Render();
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 50, 45, kBlue));
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 50, 15, 0xFFEEEEEE));
    list->GetItemAt(1)->SetState(ui::kControlStateHot);
    renderer.Render();
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 50, 45, kGreen));
    ASSERT_TRUE(list->SelectItem(2));
    renderer.Render();
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 50, 45, 0xFFEEEEEE));
    EXPECT_TRUE(ColorNear(renderer.GetBitmap(), 50, 75, kBlue));
}

TEST_F(RenderFormTest, SnapshotWritesAPng) {
    StartFromFolder();
    Build();
    auto path = std::filesystem::temp_directory_path() / ("render_snapshot_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(ui::RenderWindowToPng(*window_, path));
    auto decoded = ui::DecodeImage(ui_test::ReadAll(path));
    std::filesystem::remove(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetWidth(), 300);
    EXPECT_EQ(decoded->GetHeight(), 200);
    EXPECT_TRUE(ColorNear(*decoded, 20, 20, kRed));
    EXPECT_TRUE(ColorNear(*decoded, 128, 20, kBlue));
    // A window without a size has no picture.
    ui::Window empty;
    EXPECT_FALSE(ui::RenderWindowToPng(empty, path));
}

}  // namespace

namespace {

// The bands of rows of [x0, x1) x [y0, y1) that hold ink, as (first, last) rows.
std::vector<std::pair<int, int>> InkBands(const ui::Bitmap& b, const UiRect& r) {
    std::vector<std::pair<int, int>> bands;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        const bool ink = CountPixels(b, static_cast<int>(r.left), y, static_cast<int>(r.right), y + 1, IsDark) > 0;
        if (!ink) continue;
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    return bands;
}

TEST_F(RenderFormTest, LabelsBreakLinesWhereTheTextDoesAndOneLineEditsCentreTheirText) {
    StartFromFolder();
    window_ = std::make_unique<ui::Window>();
    ASSERT_TRUE(window_->BuildFromLayout(L"formDeck/text_form.xml"));
    ui::Bitmap b = ui::RenderWindow(*window_);

    // "正在播放\n非主控" is two centred lines, each narrower than the text on one line.
    const UiRect two = Find(L"tile_state")->GetPos(), one = Find(L"one_line")->GetPos();
    const auto bands = InkBands(b, two);
    ASSERT_EQ(bands.size(), 2u) << "one band of ink per line";
    EXPECT_EQ(InkBands(b, one).size(), 1u);
    auto ink_width = [&](const UiRect& r, int y0, int y1) {
        int left = static_cast<int>(r.right), right = static_cast<int>(r.left);
        for (int y = y0; y <= y1; ++y)
            for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
                if (IsDark(b.GetPixel(x, y))) left = std::min(left, x), right = std::max(right, x);
        return std::pair{left, right};
    };
    const auto [one_left, one_right] = ink_width(one, static_cast<int>(one.top), static_cast<int>(one.bottom) - 1);
    const auto [l1, r1] = ink_width(two, bands[0].first, bands[0].second);
    const auto [l2, r2] = ink_width(two, bands[1].first, bands[1].second);
    EXPECT_LT(r1 - l1, (one_right - one_left) * 2 / 3);
    EXPECT_NEAR((l1 + r1) / 2.0, (l2 + r2) / 2.0, 3) << "both lines centred";
    EXPECT_NEAR((bands[0].first + bands[1].second) / 2.0, (two.top + two.bottom) / 2, 4) << "the pair centred down";

    // A one-line edit's text and its prompt sit in the middle of its height.
    for (const wchar_t* name : {L"edit_text", L"edit_prompt"}) {
        const UiRect rc = Find(name)->GetPos();
        const auto ink = InkBands(b, rc);
        ASSERT_FALSE(ink.empty()) << name;
        EXPECT_NEAR((ink.front().first + ink.back().second) / 2.0, (rc.top + rc.bottom) / 2, 3) << name;
    }
    // The caret and clicks follow the centred text.
    auto* edit = Find<ui::RichEdit>(L"edit_text");
    const ui::UiPoint p = edit->PosFromChar(1);
    EXPECT_NEAR(p.y, (edit->GetPos().top + edit->GetPos().bottom) / 2, 3);
    EXPECT_EQ(edit->CharFromPos(p), 1);
}

}  // namespace
