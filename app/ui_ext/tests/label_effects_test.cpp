#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "res_form_test_env.h"
#include "ui/render/window_renderer.h"

namespace {

class LabelEffectsTest : public ui_ext_test::ResSkinTest {
protected:
    void SetUp() override {
        ResSkinTest::SetUp();
        ui::FontInfo big;
        big.id = L"fx_big";
        big.size = 40;
        big.bold = true;
        ui::GlobalManager::Instance().AddFont(big);
    }
    void TearDown() override {
        window.reset();
        ResSkinTest::TearDown();
    }
    // A 300 x 60 label "HI" at (20, 20) on a grey window, with the attributes given.
    ui::Label* Make(const std::wstring& attributes) {
        window = std::make_unique<ui::Window>();
        auto* root = new ui::VBox;
        root->SetBkColor(L"#FF808080");
        label = new ui::Label;
        label->ApplyAttributeList(L"width=\"300\" height=\"60\" margin=\"20,20,0,0\" font=\"fx_big\" text=\"HI\" " + attributes);
        root->Add(label);
        window->AttachBox(root);
        window->Resize(400, 120);
        window->LayoutIfNeeded();
        return label;
    }
    ui::Bitmap Paint(const std::wstring& attributes) {
        Make(attributes);
        return ui::RenderWindow(*window);
    }
    static int Count(const ui::Bitmap& b, const std::function<bool(int r, int g, int bl)>& test, double* mean_y = nullptr) {
        int n = 0;
        double sum_y = 0;
        for (int y = 0; y < b.GetHeight(); ++y) {
            for (int x = 0; x < b.GetWidth(); ++x) {
                const uint32_t p = b.GetPixel(x, y);
                if (test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) {
                    ++n;
                    sum_y += y;
                }
            }
        }
        if (mean_y) *mean_y = n ? sum_y / n : 0;
        return n;
    }
    static bool Orange(int r, int g, int b) { return r > 200 && g > 90 && g < 170 && b < 80; }
    static bool Yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 80; }
    static bool Dark(int r, int g, int b) { return r < 90 && g < 90 && b < 90; }
    static bool White(int r, int g, int b) { return r > 235 && g > 235 && b > 235; }

    std::unique_ptr<ui::Window> window;
    ui::Label* label = nullptr;
};

TEST_F(LabelEffectsTest, AttributesAreReadExactlyAndBadValuesKeepWhatWasThere) {
    const ui::LabelEffects& fx = Make(L"")->GetEffects();
    EXPECT_FALSE(fx.enabled);
    EXPECT_EQ(fx.shadow_color, 0xC0000000u);
    EXPECT_EQ(fx.stroke_color, 0xFF000000u);
    EXPECT_EQ(fx.shadow_direction, ui::kShadowLeft);
    EXPECT_FLOAT_EQ(fx.shadow_scale, 1.5f);
    EXPECT_FLOAT_EQ(fx.luminous_fuzzy, 3.0f);

    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        std::function<bool(const ui::LabelEffects&)> holds;
    };
    const Case cases[] = {
        {L"enabledeffect", L"true", [](auto& f) { return f.enabled; }},
        {L"enabledeffect", L"TRUE", [](auto& f) { return !f.enabled; }},
        {L"enabledstroke", L"1", [](auto& f) { return !f.stroke; }},
        {L"shadowangle", L"rightbottom", [](auto& f) { return f.shadow_direction == ui::kShadowRightBottom; }},
        {L"shadowangle", L"north", [](auto& f) { return f.shadow_direction == ui::kShadowLeft; }},
        {L"rhaa", L"4", [](auto& f) { return f.text_rendering_hint == 4; }},
        {L"rhaa", L"9", [](auto& f) { return f.text_rendering_hint == 0; }},
        {L"luminousfuzzy", L"2.5", [](auto& f) { return f.luminous_fuzzy == 2.5f; }},
        {L"luminousfuzzy", L"0", [](auto& f) { return f.luminous_fuzzy == 3.0f; }},
        {L"shadowdimscale", L"0", [](auto& f) { return f.shadow_scale == 0.0f; }},
        {L"strokecolor", L"#0", [](auto& f) { return f.stroke_color == 0; }},
        {L"gradientcolor", L"FF00FF00", [](auto& f) { return f.gradient_color == 0xFF00FF00u; }},
        {L"textshadowcolor", L"red", [](auto& f) { return f.shadow_color == 0xC0000000u; }},
        {L"gradientlength", L"x", [](auto& f) { return f.gradient_length == 0; }},
        {L"gradientangle", L"-30", [](auto& f) { return f.gradient_angle == -30; }},
        // The glow's offset pair from a distance and an angle.
        {L"shadowoffset", L"4,0", [](auto& f) { return f.glow_offset_x == -4 && f.glow_offset_y == -4; }},
        {L"shadowoffset", L"4,-90", [](auto& f) { return f.glow_offset_x == 4 && f.glow_offset_y == 0; }},
        {L"shadowoffset", L"4,180", [](auto& f) { return f.glow_offset_x == -4 && f.glow_offset_y == 4; }},
        {L"shadowoffset", L"4,-180", [](auto& f) { return f.glow_offset_x == 0 && f.glow_offset_y == 4; }},
        {L"shadowoffset", L"4,270", [](auto& f) { return f.glow_offset_x == 0 && f.glow_offset_y == 0; }},
        {L"shadowoffset", L"four,0", [](auto& f) { return f.glow_offset_x == 0 && f.glow_offset_y == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::wcslen(c.name)));
        Make(std::wstring(c.name) + L"=\"" + c.value + L"\"");
        EXPECT_TRUE(c.holds(label->GetEffects()));
    }

    // At run time the pair does not depend on where the label stands.
    Make(L"");
    label->ShadowOffsetFromAngle(3, 45);
    EXPECT_EQ(label->GetEffects().glow_offset_x, -3);
    EXPECT_EQ(label->GetEffects().glow_offset_y, -3);
    label->SetTextColorValue(0xFF00FF00u);
    EXPECT_EQ(label->GetStateTextColor(ui::kControlStateNormal), L"#FF00FF00");
    label->SetTextColorValue(0x80u);
    EXPECT_EQ(label->GetStateTextColor(ui::kControlStateNormal), L"#80");
}

TEST_F(LabelEffectsTest, GradientOutlineShadowAndGlowShowInTheSnapshot) {
    // A red-to-blue gradient runs down the text: red ink above blue ink.
    auto reddish = [](int r, int, int b) { return r > b + 60 && r > 120; };
    auto bluish = [](int r, int, int b) { return b > r + 60 && b > 120; };
    double red_y = 0, blue_y = 0;
    ui::Bitmap gradient = Paint(L"enabledeffect=\"true\" normaltextcolor=\"#FFFF0000\" gradientcolor=\"#FF0000FF\" gradientlength=\"80\"");
    EXPECT_GT(Count(gradient, reddish, &red_y), 20);
    EXPECT_GT(Count(gradient, bluish, &blue_y), 20);
    EXPECT_LT(red_y, blue_y);
    ui::Bitmap plain = Paint(L"enabledeffect=\"true\" normaltextcolor=\"#FFFF0000\"");
    EXPECT_GT(Count(plain, reddish), 20);
    EXPECT_EQ(Count(plain, bluish), 0);

    // Yellow text with an orange outline; an outline colour of 0 draws none.
    const std::wstring yellow = L"enabledeffect=\"true\" normaltextcolor=\"#FFFFFF00\" enabledstroke=\"true\" ";
    ui::Bitmap outlined = Paint(yellow + L"strokecolor=\"#FFFF8000\"");
    EXPECT_GT(Count(outlined, Orange), 20);
    EXPECT_GT(Count(outlined, Yellow), 20);
    EXPECT_EQ(Count(Paint(yellow + L"strokecolor=\"#0\""), Orange), 0);
    // Without "enabledeffect" no effect is drawn.
    EXPECT_EQ(Count(Paint(L"normaltextcolor=\"#FFFFFF00\" enabledstroke=\"true\" strokecolor=\"#FFFF8000\""), Orange), 0);

    // White text with a black shadow down and to the right; a scale of 0 draws no shadow.
    const std::wstring white = L"enabledeffect=\"true\" normaltextcolor=\"#FFFFFFFF\" textshadowcolor=\"#FF000000\" ";
    ui::Bitmap shadowed = Paint(white + L"enabledshadow=\"true\" shadowangle=\"rightbottom\"");
    double dark_y = 0, white_y = 0;
    EXPECT_GT(Count(shadowed, Dark, &dark_y), 20);
    EXPECT_GT(Count(shadowed, White, &white_y), 20);
    EXPECT_GT(dark_y, white_y);
    EXPECT_EQ(Count(Paint(white + L"enabledshadow=\"true\" shadowdimscale=\"0\""), Dark), 0);
    EXPECT_EQ(Count(Paint(white + L"enabledshadow=\"true\" shadowdimscale=\"-2\""), Dark), 0);

    // The glow replaces outline and shadow: a dark halo round white text, no orange.
    ui::Bitmap glowing = Paint(white + L"enabledluminous=\"true\" enabledstroke=\"true\" strokecolor=\"#FFFF8000\" enabledshadow=\"true\"");
    EXPECT_GT(Count(glowing, [](int r, int g, int b) { return r < 110 && g < 110 && b < 110; }), 20);
    EXPECT_GT(Count(glowing, White), 20);
    EXPECT_EQ(Count(glowing, Orange), 0);
    // A label too small for its pictures paints without failing.
    Make(white + L"enabledluminous=\"true\" luminousfuzzy=\"0.0001\"");
    label->SetFixedWidth(1);
    window->LayoutIfNeeded();
    ui::RenderWindow(*window);
}

TEST_F(LabelEffectsTest, EffectTextTakesTheStateColourAtOnceWhileOrdinaryTextFades) {
    using namespace std::chrono_literals;
    auto reddish = [](int r, int, int b) { return r > b + 60 && r > 120; };
    auto bluish = [](int r, int, int b) { return b > r + 60 && b > 120; };
    for (bool effects : {false, true}) {
        SCOPED_TRACE(effects ? "effects" : "ordinary");
        Make(std::wstring(L"normaltextcolor=\"#FFFF0000\" hottextcolor=\"#FF0000FF\" fadehot=\"true\" enabledeffect=\"") +
             (effects ? L"true" : L"false") + L"\"");
        label->SetState(ui::kControlStateHot);
        driver->Advance(60ms);  // a third of the way into the fade
        ui::Bitmap mid = ui::RenderWindow(*window);
        if (effects) {
            EXPECT_EQ(Count(mid, reddish), 0);
            EXPECT_GT(Count(mid, bluish), 20);
        } else {
            EXPECT_GT(Count(mid, reddish), 20);
            EXPECT_EQ(Count(mid, bluish), 0);
        }
        driver->Advance(500ms);
        ui::Bitmap done = ui::RenderWindow(*window);
        EXPECT_EQ(Count(done, reddish), 0);
        EXPECT_GT(Count(done, bluish), 20);
    }
}

TEST_F(LabelEffectsTest, TheLoadingOverlayLabelGlows) {
    ui::Box* box = new ui::Box;
    ASSERT_TRUE(ui::WindowBuilder().FillBox(box, L"formDeck/loading_tips.xml"));
    std::unique_ptr<ui::Box> owner(box);
    auto* text = dynamic_cast<ui::Label*>(box->FindSubControl(L"loading_text"));
    ASSERT_TRUE(text);
    const ui::LabelEffects& fx = text->GetEffects();
    EXPECT_TRUE(fx.enabled && fx.shadow && fx.luminous);
    EXPECT_EQ(fx.shadow_color, 0xFF000000u);
}

}  // namespace

namespace {

// The loading overlay looks the same over any window: what it draws around its text does not
// take the colour of what lies under it (no grey halo on white, nothing lost on black).
TEST_F(LabelEffectsTest, TheLoadingOverlayLooksTheSameOverAnyBackground) {
    std::vector<ui::Bitmap> shots;
    for (const wchar_t* under : {L"#FFFFFFFF", L"#FF000000", L"#FFF5F5F5"}) {
        window = std::make_unique<ui::Window>();
        auto* root = new ui::Box;
        root->SetBkColor(under);
        auto* overlay = new ui::Box;
        ASSERT_TRUE(ui::WindowBuilder().FillBox(overlay, L"formDeck/loading_tips.xml"));
        root->Add(overlay);
        window->AttachBox(root);
        window->Resize(240, 200);
        window->LayoutIfNeeded();
        shots.push_back(ui::RenderWindow(*window));
        shots.back().SavePng(std::filesystem::temp_directory_path() /
                             ("skylet-loading-" + std::to_string(shots.size()) + ".png"));
    }
    // The text's band below the animation, where the halo lay (inside the plate's corners).
    int differing = 0;
    for (int y = 100 + 36 - 22; y < 100 + 36 - 2; ++y) {
        for (int x = 120 - 33; x < 120 + 33; ++x) {
            const uint32_t a = shots[0].GetPixel(x, y);
            for (std::size_t k = 1; k < shots.size(); ++k) differing += shots[k].GetPixel(x, y) != a;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
