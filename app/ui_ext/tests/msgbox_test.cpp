#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "res_form_test_env.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/msgbox.h"

namespace {

using ui_ext_test::ResForm;

class MsgBoxTest : public ui_ext_test::ResSkinTest {
protected:
    void SetUp() override {
        ResSkinTest::SetUp();
        parent = ResForm::Open(L"parent");
        ASSERT_TRUE(parent);
    }
    // The open box of the parent (the topmost one), or null.
    ui::Window* Box() const { return driver->FindWindow(nim_comp::MsgBox::kClassName); }
    // Opens a box whose result lands in `out`; the callback also notes whether the box
    // was still there when it ran.
    void Open(std::optional<uint32_t>& out, const std::wstring& yes, bool yes_is_id, const std::wstring& no, bool tick,
              const std::wstring& content = L"内容") {
        OpenMsgBox(
            parent->GetHWND(),
            [this, &out](MsgBoxResult r) {
                out = r;
                box_gone_at_callback = Box() == nullptr;
            },
            content, L"系统提示", yes, yes_is_id, no, tick);
    }

    ResForm* parent = nullptr;
    bool box_gone_at_callback = false;
};

TEST_F(MsgBoxTest, EachWayOfClosingReportsItsResultAfterTheBoxIsGone) {
    struct Case {
        const wchar_t* control;  // clicked; empty: the system close command
        bool show_tick;
        bool tick;
        uint32_t want;
    };
    const Case cases[] = {
        {L"btn_yes", false, false, MB_YES},           {L"btn_no", false, false, MB_NO},
        {L"closebtn", false, false, MB_CLOSE},        {L"btn_yes", true, true, MB_YES | MB_NOPROMPT},
        {L"btn_no", true, true, MB_NO | MB_NOPROMPT}, {L"closebtn", true, true, MB_CLOSE | MB_NOPROMPT},
        {L"btn_yes", true, false, MB_YES},            {L"", true, true, MB_NONE},
        // A hidden tick box never adds its bit, even when ticked behind the user's back.
        {L"btn_yes", false, true, MB_YES},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        std::optional<uint32_t> result;
        Open(result, L"确定", false, L"取消", c.show_tick);
        EXPECT_FALSE(result) << "the callback ran inside OpenMsgBox";
        ui::Window* box = Box();
        ASSERT_TRUE(box);
        EXPECT_EQ(driver->IsVisible(box, L"ck_no_prompt"), c.show_tick);
        if (c.tick) {
            if (c.show_tick) ASSERT_TRUE(driver->Click(box, L"ck_no_prompt"));
            else box->FindControl(L"ck_no_prompt")->Selected(true, false);
        }
        if (*c.control) {
            ASSERT_TRUE(driver->Click(box, c.control));
        } else {
            ui::SendMessage(box->GetHWND(), ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0);
            driver->RunUntilIdle();
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.want);
        EXPECT_TRUE(box_gone_at_callback);
        EXPECT_EQ(Box(), nullptr);
        EXPECT_TRUE(parent->IsWindowEnabled());
    }
}

TEST_F(MsgBoxTest, EscAnswersNoAndABoxWithoutCallbackJustCloses) {
    std::optional<uint32_t> result;
    Open(result, L"确定", false, L"取消", true);
    ASSERT_TRUE(driver->Click(Box(), L"ck_no_prompt"));
    driver->PressKey(Box(), ui::VK_ESCAPE);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, MB_NO | MB_NOPROMPT);

    OpenMsgBox(parent->GetHWND(), nullptr, L"内容", L"提示", L"STRING_OK", true, L"", false);
    ASSERT_TRUE(Box());
    ASSERT_TRUE(driver->Click(Box(), L"btn_yes"));
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(parent->IsWindowEnabled());
}

TEST_F(MsgBoxTest, TextsButtonsAndFocus) {
    std::optional<uint32_t> result;
    // A language id flagged as such shows its text; the empty no text leaves one button.
    Open(result, L"STRING_OK", true, L"", false, L"<b>余额不足</b>\n请充值");
    ui::Window* box = Box();
    ASSERT_TRUE(box);
    EXPECT_EQ(driver->Text(box, L"title"), L"系统提示");
    EXPECT_EQ(driver->Text(box, L"content"), L"<b>余额不足</b>\n请充值");  // plain text, never markup
    EXPECT_EQ(driver->Text(box, L"btn_yes"), L"确定");
    EXPECT_FALSE(driver->IsVisible(box, L"btn_no"));
    EXPECT_EQ(box->GetFocus(), box->FindControl(L"btn_yes"));
    EXPECT_EQ(driver->ActiveWindow(), box);
    // Enter on the focused button answers.
    driver->PressKey(box, ui::VK_RETURN);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, MB_YES);

    // The same text unflagged is shown as it is; only a no button: it has the focus.
    result.reset();
    Open(result, L"STRING_OK", false, L"", false);
    EXPECT_EQ(driver->Text(Box(), L"btn_yes"), L"STRING_OK");
    ASSERT_TRUE(driver->Click(Box(), L"btn_yes"));
    Open(result, L"", false, L"取消", false);
    box = Box();
    EXPECT_FALSE(driver->IsVisible(box, L"btn_yes"));
    EXPECT_TRUE(driver->IsVisible(box, L"btn_no"));
    EXPECT_EQ(box->GetFocus(), box->FindControl(L"btn_no"));
    ASSERT_TRUE(driver->Click(box, L"btn_no"));

    // The content takes the height its text needs, and the box grows with it.
    Open(result, L"确定", false, L"", false, L"短");
    const double short_height = Box()->GetWindowRect().GetHeight();
    const double short_content = driver->Pos(Box(), L"content").GetHeight();
    ASSERT_TRUE(driver->Click(Box(), L"btn_yes"));
    Open(result, L"确定", false, L"", false, std::wstring(120, L'长'));
    EXPECT_GT(driver->Pos(Box(), L"content").GetHeight(), 2 * short_content);
    EXPECT_GT(Box()->GetWindowRect().GetHeight(), short_height + short_content);
    EXPECT_EQ(driver->Pos(Box(), L"content").GetWidth(), 300);
    ASSERT_TRUE(driver->Click(Box(), L"btn_yes"));
}

TEST_F(MsgBoxTest, ContentRunsDrawInTheirColoursByName) {
    auto* box = new nim_comp::MsgBox();
    ASSERT_TRUE(box->Create(parent->GetHWND()));
    box->SetTitle(L"系统提示");
    box->AppendContent(L"转移成功3台设备！", L"delay_green");
    box->AppendContent(L"\n转移失败2台！", L"red");
    box->AppendContent(L"\n未知颜色的一行", L"no_such_colour");
    box->FitContentHeight();
    box->SetButtons(L"联系客服", L"");
    std::optional<MsgBoxResult> result;
    box->ShowBox(parent->GetHWND(), [&](MsgBoxResult r) { result = r; });
    driver->RunUntilIdle();

    EXPECT_EQ(driver->Text(box, L"content"), L"转移成功3台设备！\n转移失败2台！\n未知颜色的一行");
    EXPECT_FALSE(driver->IsVisible(box, L"btn_no"));
    EXPECT_EQ(box->GetFocus(), box->FindControl(L"btn_yes"));
    const ui::UiRect content = driver->Pos(box, L"content");

    // Per line of the content, which colours its glyphs have.
    const ui::Bitmap picture = ui::RenderWindow(*box);
    const int third = static_cast<int>(content.GetHeight() / 3);
    auto count = [&](int line, auto test) {
        int n = 0;
        for (int y = static_cast<int>(content.top) + line * third; y < content.top + (line + 1) * third; ++y) {
            for (int x = static_cast<int>(content.left); x < content.right; ++x) {
                const uint32_t p = picture.GetPixel(x, y);
                n += test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) ? 1 : 0;
            }
        }
        return n;
    };
    auto green = [](int r, int g, int b) { return g > 150 && r < 80 && b < 150; };
    auto red = [](int r, int g, int b) { return r > 200 && g < 110 && b < 90; };
    auto dark = [](int r, int g, int b) { return r < 60 && g < 60 && b < 60; };
    EXPECT_GT(count(0, green), 20);
    EXPECT_EQ(count(0, red), 0);
    EXPECT_GT(count(1, red), 20);
    EXPECT_EQ(count(1, green), 0);
    EXPECT_GT(count(2, dark), 20) << "an unknown name draws in the content's colour";
    EXPECT_EQ(count(2, red) + count(2, green), 0);

    // Plain text replaces the runs.
    box->SetContent(L"纯文本");
    EXPECT_TRUE(box->GetContent()->GetColorRuns().empty());
    ASSERT_TRUE(driver->Click(box, L"btn_yes"));
    EXPECT_EQ(result, MB_YES);
}

// Only the box's own ways out end it: a close request from anyone else, sent or posted, with
// any code, leaves it up and its callback unheard; its button or the system close command
// still end it.
TEST_F(MsgBoxTest, ACloseRequestThatIsNotItsAnswerLeavesTheBoxUp) {
    // Handles only: a box that went is not touched again.
    const auto close_unasked = [this](ui::HWND hwnd) {
        ui::SendMessage(hwnd, ui::WM_CLOSE, 0, 0);
        ui::PostMessage(hwnd, ui::WM_CLOSE, 1, 0);
        if (ui::Window* still = ui::WindowFromHandle(hwnd)) still->Close(1);
        driver->RunUntilIdle();
    };
    for (const bool by_button : {true, false}) {
        SCOPED_TRACE(by_button ? "then its button" : "then the system close command");
        std::optional<uint32_t> result;
        Open(result, L"确定", false, L"取消", false);
        ASSERT_NE(Box(), nullptr);
        const ui::HWND hwnd = Box()->GetHWND();
        close_unasked(hwnd);
        ASSERT_TRUE(ui::IsWindow(hwnd)) << "a close nobody answered ended the box";
        EXPECT_FALSE(result) << "the callback heard an answer the user never gave";
        EXPECT_FALSE(parent->IsWindowEnabled());

        if (by_button)
            ASSERT_TRUE(driver->Click(Box(), L"btn_no"));
        else
            ui::SendMessage(hwnd, ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0);
        driver->RunUntilIdle();
        EXPECT_FALSE(ui::IsWindow(hwnd));
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, by_button ? MB_NO : MB_NONE);
        EXPECT_TRUE(parent->IsWindowEnabled());
    }
}

TEST_F(MsgBoxTest, TheOwnerStaysDisabledUntilItsLastBoxCloses) {
    std::optional<uint32_t> first, second;
    Open(first, L"确定", false, L"取消", false);
    ui::Window* box1 = Box();
    EXPECT_FALSE(parent->IsWindowEnabled());
    // Clicks on the disabled owner do nothing; closing it brings it forward and keeps it.
    int clicks = 0;
    parent->FindControl(L"btn_yes")->AttachClick([&](ui::EventArgs*) { return ++clicks, true; });
    EXPECT_TRUE(driver->Click(parent, L"btn_yes"));
    EXPECT_EQ(clicks, 0);
    ui::SendMessage(parent->GetHWND(), ui::WM_CLOSE, 0, 0);
    driver->RunUntilIdle();
    EXPECT_TRUE(Alive(parent->GetHWND()));
    EXPECT_EQ(driver->ActiveWindow(), parent);
    EXPECT_EQ(ui::GetAllWindows().front(), box1);  // its box still above it

    Open(second, L"确定", false, L"取消", false);
    ui::Window* box2 = Box();
    ASSERT_NE(box1, box2);
    ASSERT_TRUE(driver->Click(box1, L"btn_no"));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, MB_NO);
    EXPECT_FALSE(parent->IsWindowEnabled());
    EXPECT_EQ(driver->ActiveWindow(), box2);

    ASSERT_TRUE(driver->Click(box2, L"btn_yes"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(parent->IsWindowEnabled());
    EXPECT_EQ(driver->ActiveWindow(), parent);
    EXPECT_TRUE(driver->Click(parent, L"btn_yes"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(MsgBoxTest, AWindowAModalChildHoldsStaysDisabledWhateverClosesFirst) {
    for (bool box_first : {true, false}) {
        SCOPED_TRACE(box_first ? "box first" : "child first");
        ResForm* child = ResForm::Open(L"child", parent->GetHWND());
        ASSERT_TRUE(child);
        child->ShowModalFake(parent->GetHWND());
        std::optional<uint32_t> result;
        Open(result, L"确定", false, L"", false);
        ui::Window* box = Box();
        ASSERT_TRUE(box);
        EXPECT_FALSE(parent->IsWindowEnabled());
        if (box_first) {
            ASSERT_TRUE(driver->Click(box, L"btn_yes"));
            EXPECT_FALSE(parent->IsWindowEnabled()) << "the box gave back a window its child holds";
            EXPECT_EQ(driver->ActiveWindow(), child);
            child->Close();
        } else {
            child->Close();
            driver->RunUntilIdle();
            EXPECT_FALSE(parent->IsWindowEnabled()) << "the child gave back a window its box holds";
            ASSERT_TRUE(driver->Click(box, L"btn_yes"));
        }
        driver->RunUntilIdle();
        EXPECT_TRUE(result);
        EXPECT_TRUE(parent->IsWindowEnabled());
        EXPECT_EQ(driver->ActiveWindow(), parent);
    }
}

TEST_F(MsgBoxTest, ClosingTheOwnerWithItsBoxOpenClosesTheBoxAndAnswersNothingButZero) {
    std::optional<uint32_t> result;
    Open(result, L"确定", false, L"取消", false);
    parent->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_EQ(Box(), nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, MB_NONE);
}

TEST(MsgBoxNoSkinTest, ABoxThatCannotBeCreatedDropsItsCallbackAndLeavesTheOwnerEnabled) {
    ui::BindUiThread();
    ui::TestDriver driver;
    ui::Window owner;
    ASSERT_TRUE(owner.Create(nullptr, L"owner", ui::WS_POPUP, 0));
    auto token = std::make_shared<int>(0);
    bool called = false;
    OpenMsgBox(owner.GetHWND(), [token, &called](MsgBoxResult) { called = true; }, L"内容", L"提示", L"确定", false, L"",
               false);
    driver.RunUntilIdle();
    EXPECT_EQ(token.use_count(), 1);  // the callback is gone
    EXPECT_FALSE(called);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(driver.FindWindow(nim_comp::MsgBox::kClassName), nullptr);
    owner.DestroyWindow();
}

}  // namespace
