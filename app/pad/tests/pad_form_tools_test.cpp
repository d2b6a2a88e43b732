#include "pad/tests/pad_form_test_env.h"

#include "pad/pad_error_text.h"
#include "ui/core/window_backend.h"

namespace {

using pad_test::PadFormTest;

class PadFormToolsTest : public PadFormTest {
protected:
    // The open pop-up menu's item, or null.
    ui::Control* MenuItem(const std::wstring& name) {
        auto* menu = driver->OpenMenu();
        return menu ? menu->FindControl(name) : nullptr;
    }
};

TEST_F(PadFormToolsTest, QualityFromTheSettingThenThePhonesOwnLevel) {
    settings().qualityLevel = 3;
    PadForm* form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    auto& session = sessions["PAD-0"];
    EXPECT_EQ(driver->Text(form, L"btn_quality"), L"标清");
    EXPECT_EQ(form->GetQualityLevel(), 2);
    session->Take();
    owner->Take();
    ASSERT_TRUE(driver->Click(form, L"btn_quality"));
    EXPECT_EQ(driver->MenuItems(), (std::vector<std::wstring>{L"menu_ultra", L"menu_high", L"menu_standard", L"menu_flow"}));
    const ui::UiRect rc = form->GetWindowRect();
    const ui::UiRect button = driver->Pos(form, L"btn_quality");
    EXPECT_EQ(driver->OpenMenu()->GetPoint().x, rc.left + button.left);
    EXPECT_EQ(driver->OpenMenu()->GetPoint().y, rc.top + button.bottom + 8);
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_ultra"));
    EXPECT_EQ(driver->Text(form, L"btn_quality"), L"超清");
    EXPECT_EQ(owner->Take(), std::vector<std::string>{"3061 quality_level_IDPAD-0=0"});
    EXPECT_EQ(settings().qualityLevel, 0);
    EXPECT_EQ(session->Take(), std::vector<std::string>{"Level(1)"});
    EXPECT_EQ(form->GetQualityLevel(), 0);

    // The next window of another phone takes that phone's own level; out of range is 0.
    owner->ints["quality_level_IDPAD-1"] = 3;
    owner->ints["quality_level_IDPAD-2"] = 9;
    settings().qualityLevel = 5;
    PadForm* second = Open("PAD-1");
    PadForm* third = Open("PAD-2");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(driver->Text(second, L"btn_quality"), L"流畅");
    EXPECT_EQ(driver->Text(third, L"btn_quality"), L"超清");
}

TEST_F(PadFormToolsTest, TheLineMenuReconnectsOnlyOnAChangeOfAUsableLine) {
    auto pad = UserData::GetInstance().padInfos["PAD-0"];
    PadForm* form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    // No carrier address at all: no menu.
    ASSERT_TRUE(driver->Click(form, L"btn_control_line"));
    EXPECT_EQ(driver->OpenMenu(), nullptr);

    pad->cuLine = "10.0.0.2:9000";
    auto& session = sessions["PAD-0"];
    session->Take();
    owner->Take();
    struct Step {
        const wchar_t* item;
        std::vector<std::string> calls;
        int line;
    };
    const Step steps[] = {
        {L"menu_default_line", {}, 0},                                   // the line in use
        {L"menu_ctline", {}, 0},                                         // no address
        {L"menu_culine", {"Stop(1)", "Start(1)"}, 2},                    // a change
        {L"menu_culine", {}, 2},                                         // the same again
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(driver->Click(form, L"btn_control_line"));
        ASSERT_NE(MenuItem(L"label_culine"), nullptr);
        EXPECT_EQ(driver->Text(driver->OpenMenu(), L"label_default_line"), L"0ms");
        EXPECT_EQ(driver->Text(driver->OpenMenu(), L"label_culine"), L"0ms");
        EXPECT_EQ(driver->Text(driver->OpenMenu(), L"label_ctline"), L"");
        ASSERT_TRUE(driver->ChooseMenuItem(s.item));
        EXPECT_EQ(session->Take(), s.calls);
        EXPECT_EQ(session->GetLine(), s.line);
    }
    EXPECT_EQ(owner->ints["server_line_IDPAD-0"], 2);
    form->ShowDelayOnUi(10);
    EXPECT_EQ(driver->Text(form, L"label_network"), L"联通");
}

TEST_F(PadFormToolsTest, DelayColoursChangeAt50And200) {
    PadForm* form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->Text(form, L"label_delay"), L"0ms");
    const struct {
        int ms;
        const wchar_t* colour;
    } cases[] = {{49, L"green"}, {50, L"yellow"}, {199, L"yellow"}, {200, L"red"}, {0, L"green"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        // Reported from a session's thread.
        std::thread([form, ms = c.ms] { form->ShowDelay(ms); }).join();
        driver->RunUntilIdle();
        EXPECT_EQ(driver->Text(form, L"label_delay"), std::to_wstring(c.ms) + L"ms");
        auto* label = dynamic_cast<ui::Label*>(driver->Find(form, L"label_delay"));
        EXPECT_EQ(label->GetStateTextColor(ui::kControlStateNormal), std::wstring(L"delay_") + c.colour);
        EXPECT_EQ(driver->Find(form, L"ctl_delay")->GetBkImage().file, std::wstring(L"pad/") + c.colour + L".png");
        EXPECT_EQ(driver->Text(form, L"label_network"), L"默认");
    }
    // After the window has gone a report does nothing.
    form->DestroyWindow();
    driver->RunUntilIdle();
}

TEST_F(PadFormToolsTest, AndroidKeysVolumeShakeAndRightClick) {
    PadForm* form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    auto& session = sessions["PAD-0"];
    session->Take();
    const struct {
        const wchar_t* button;
        std::vector<std::string> calls;
    } cases[] = {
        {L"btn_back", {"Key(3,158,27)"}},
        {L"btn_home", {"Key(3,172,36)"}},
        {L"btn_menu", {"Key(3,139,18)"}},
        {L"btn_audio_add", {"VolumeUp"}},
        {L"btn_audio_sub", {"VolumeDown"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(driver->Click(form, c.button)) << c.button;
        EXPECT_EQ(session->Take(), c.calls) << c.button;
    }
    ASSERT_TRUE(driver->RightClick(form, L"video_view"));
    EXPECT_EQ(session->Take(), std::vector<std::string>{}) << "mouse_rbtn_back off";
    settings().mouseRbtnBack = true;
    ASSERT_TRUE(driver->RightClick(form, L"video_view"));
    EXPECT_EQ(session->Take(), std::vector<std::string>{"Key(3,158,27)"});

    // Shake: the own phone, and every target when this window leads group control.
    auto target = sessions["PAD-2"];
    owner->targets = {target};
    ASSERT_TRUE(driver->Click(form, L"btn_shake"));
    driver->Advance(std::chrono::milliseconds(500));
    EXPECT_EQ(session->Take().size(), 3u);
    EXPECT_TRUE(target->Take().empty());
    UserData::GetInstance().syncOn = true;
    UserData::GetInstance().syncMasterCode = "PAD-0";
    owner->Take();
    ASSERT_TRUE(driver->Click(form, L"btn_shake"));
    driver->Advance(std::chrono::milliseconds(500));
    EXPECT_EQ(session->Take().size(), 3u);
    EXPECT_EQ(target->Take().size(), 3u);
    EXPECT_EQ(owner->Take(), std::vector<std::string>{"3068 PAD-0"});
}

TEST_F(PadFormToolsTest, RebootAndResetNeedTheConfirmingAnswer) {
    PadForm* form = Open("PAD-3");
    ASSERT_NE(form, nullptr);
    owner->Take();
    const struct {
        const wchar_t* button;
        int answer;
        std::vector<std::string> sent;
    } cases[] = {
        {L"btn_reboot", MB_YES, {"3086 PAD-3"}}, {L"btn_reboot", MB_NO, {}}, {L"btn_reboot", MB_CLOSE, {}},
        {L"btn_reset", MB_YES, {"3077 PAD-3"}},  {L"btn_reset", MB_NO, {}},  {L"btn_reset", MB_CLOSE, {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(driver->Click(form, c.button));
        const std::wstring text = TakeBox(c.answer);
        EXPECT_EQ(text, std::wstring(c.button) == L"btn_reboot"
                            ? L"重启云手机能够完全关闭后台进程，恢复云手机运行的速度。重启期间云手机将无法控制。"
                            : L"恢复出厂设置将清除云手机内所有数据，请谨慎使用，恢复出厂设置期间云手机将无法操作。");
        EXPECT_EQ(owner->Take(), c.sent) << c.button << " " << c.answer;
        EXPECT_EQ(Registered("PAD-3"), form) << "the window stays";
    }
    // Keep on top, and back.
    ASSERT_TRUE(driver->Click(form, L"btn_top"));
    EXPECT_TRUE(form->IsTopmost());
    ASSERT_TRUE(driver->Click(form, L"btn_top"));
    EXPECT_FALSE(form->IsTopmost());

    // Copying the id puts it on the clipboard and says so.
    ASSERT_TRUE(driver->Click(form, L"btn_copy_id"));
    EXPECT_EQ(ui::GetClipboard().GetText(), std::optional<std::wstring>(L"IDPAD-3"));
    EXPECT_EQ(TakeBox(MB_YES), L"设备号已复制到剪切板");
}

TEST_F(PadFormToolsTest, RotationTurnsTheWindowOnlyWithTheSetting) {
    PadForm* form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetOrientation(), 1);
    // btn_screen turns it whatever the setting.
    ASSERT_TRUE(driver->Click(form, L"btn_screen"));
    EXPECT_EQ(form->GetOrientation(), 0);
    EXPECT_FALSE(settings().settingScreen);
    EXPECT_TRUE(driver->IsVisible(form, L"btn_more"));
    // Landscape: the tools that do not fit go to the tool menu, which does the same.
    ASSERT_TRUE(driver->Click(form, L"btn_more"));
    EXPECT_EQ(driver->MenuItems(),
              (std::vector<std::wstring>{L"menu_audio_add", L"menu_audio_sub", L"menu_screenshot", L"menu_board",
                                         L"menu_reset", L"menu_shake", L"menu_keypos", L"menu_apps"}));
    EXPECT_EQ(driver->OpenMenu()->GetPoint().x, form->GetWindowRect().right - 98);
    sessions["PAD-1"]->Take();
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_audio_sub"));
    EXPECT_EQ(sessions["PAD-1"]->Take(), std::vector<std::string>{"VolumeDown"});
    ASSERT_TRUE(driver->Click(form, L"btn_more"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_keypos"));
    EXPECT_TRUE(driver->IsSelected(form, L"opt_fold_keypos"));
    EXPECT_TRUE(driver->IsVisible(form, L"box_keypos"));
    ASSERT_TRUE(driver->Click(form, L"btn_more"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_keypos"));
    EXPECT_FALSE(driver->IsVisible(form, L"box_keypos"));

    const struct {
        bool setting;
        int rotation;
        int orientation;
    } cases[] = {{true, 0, 1}, {true, 1, 0}, {true, 2, 1}, {true, 3, 0}, {false, 0, 0}, {false, 2, 0}};
    for (const auto& c : cases) {
        settings().settingRotation = c.setting;
        std::thread([form, r = c.rotation] { form->PostStateChange(r); }).join();
        driver->RunUntilIdle();
        EXPECT_EQ(form->GetOrientation(), c.orientation) << c.setting << " " << c.rotation;
        EXPECT_EQ(form->GetVideoView()->GetOrientation(), c.orientation);
    }
}

TEST_F(PadFormToolsTest, NeighboursOpenersAndTheBatchWindow) {
    PadForm* form = Open("PAD-2");
    ASSERT_NE(form, nullptr);
    owner->Take();
    // The owner did not open the neighbour: this window stays.
    ASSERT_TRUE(driver->Click(form, L"btn_prev"));
    EXPECT_EQ(owner->Take(), std::vector<std::string>{"3069 PAD-2 1"});
    EXPECT_EQ(Registered("PAD-2"), form);
    owner->neighbourAnswer = 1;
    ASSERT_TRUE(driver->Click(form, L"btn_next"));
    driver->RunUntilIdle();
    EXPECT_EQ(Registered("PAD-2"), nullptr);
    owner->Take();

    // The openers: the upload window disables the phone window while it is open.
    std::vector<std::string> opened;
    ui::Window* upload = nullptr;
    PadForm::SetToolOpeners({[&](PadForm& f) {
                                 opened.push_back("board " + f.GetPadInfo()->instanceCode);
                                 return ui::HWND{};
                             },
                             [&](PadForm& f) {
                                 opened.push_back("upload " + f.GetPadInfo()->instanceCode);
                                 upload = new pad_test::OwnerDouble();
                                 return upload->Create(f.GetHWND(), L"upload", ui::WS_CAPTION, 0, false);
                             }});
    form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"btn_board"));
    ASSERT_TRUE(driver->Click(form, L"btn_upload"));
    EXPECT_EQ(opened, (std::vector<std::string>{"board PAD-1", "upload PAD-1"}));
    EXPECT_FALSE(form->IsWindowEnabled());
    upload->DestroyWindow();
    delete upload;
    form->EnableWindow(true);

    // The batch app window: asked for, pinned to the right edge, told when the phone
    // window becomes active, dragged along and closed with it.
    pad_test::OwnerDouble batch;
    ASSERT_NE(batch.Create(nullptr, L"batch", ui::WS_CAPTION, 0, false, ui::UiRect(0, 0, 300, 500)), nullptr);
    PadForm::SetBatchWindowSource([&] { return batch.GetHWND(); });
    owner->Take();
    ASSERT_TRUE(driver->Click(form, L"btn_apps"));
    EXPECT_EQ(owner->Take(), std::vector<std::string>{"3078 PAD-1"});
    EXPECT_EQ(batch.GetWindowRect().left, form->GetWindowRect().right);
    EXPECT_EQ(batch.GetWindowRect().top, form->GetWindowRect().top);
    form->MoveWindow(200, 150);
    EXPECT_EQ(batch.GetWindowRect().left, form->GetWindowRect().right);
    EXPECT_EQ(batch.GetWindowRect().top, 150);
    EXPECT_EQ(batch.GetWindowRect().GetWidth(), 300);
    form->Maximize();
    // Its place at the right of a maximised window is off the screen: it stays at the work
    // area's right edge.
    const ui::UiRect work = ui::Screen::MonitorFromRect(form->GetWindowRect()).work;
    EXPECT_EQ(batch.GetWindowRect().right, work.right);
    EXPECT_EQ(batch.GetWindowRect().top, std::max(form->GetWindowRect().top, work.top));
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    driver->RunUntilIdle();
    EXPECT_FALSE(ui::IsWindow(batch.GetHWND())) << "closed with the phone window";
}

TEST_F(PadFormToolsTest, SessionErrorsShowTheirTextAndAnyAnswerClosesTheWindow) {
    const struct {
        int code;
        const wchar_t* text;
    } table[] = {
        {196613, L"云手机被其他客户端控制，若非本人操作，请及时联系客服"},
        {60309009, L"云手机被其他客户端控制，若非本人操作，请及时联系客服"},
        {196614, L"云手机长时间未操作，现已托管到云端"},
        {60309014, L"云手机长时间未操作，现已托管到云端"},
        {196626, L"云手机已到期，请尽快续费"},
        {60309012, L"云手机已到期，请尽快续费"},
        {196646, L"云手机被其它客户端控制，请稍候再重新连接！"},
        {60309013, L"云手机被其它客户端控制，请稍候再重新连接！"},
        {60702001, L"云手机网络发生故障(60702001)，请重新连接"},
        {-3, L"云手机网络发生故障(-3)，请重新连接"},
    };
    for (const auto& row : table) EXPECT_EQ(SessionErrorText(row.code), row.text) << row.code;

    for (int answer : {MB_YES, MB_CLOSE}) {
        PadForm* form = Open("PAD-1");
        ASSERT_NE(form, nullptr);
        std::thread([form] { form->ShowSessionError(196614); }).join();
        driver->RunUntilIdle();
        auto boxes = ui_ext_test::OpenMsgBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->GetTitleLabel()->GetText(), L"提示");
        EXPECT_EQ(TakeBox(answer), L"云手机长时间未操作，现已托管到云端");
        EXPECT_EQ(Registered("PAD-1"), nullptr) << answer;
    }
    // A report for a window already gone is dropped.
    PadForm* form = Open("PAD-2");
    ASSERT_NE(form, nullptr);
    form->ShowSessionError(1);
    form->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_TRUE(ui_ext_test::OpenMsgBoxes().empty());
}

TEST_F(PadFormToolsTest, ThePhonesClipboardAndThePasteBoardsTexts) {
    PadForm* form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    ui::GetClipboard().SetText(L"before");
    // From the phone listener's thread; empty text changes nothing.
    std::thread([form] {
        form->SetLocalClipboard("");
        form->SetLocalClipboard("手机上的 text");
    }).join();
    EXPECT_EQ(ui::GetClipboard().GetText(), std::optional<std::wstring>(L"before")) << "only on the UI thread";
    driver->RunUntilIdle();
    EXPECT_EQ(ui::GetClipboard().GetText(), std::optional<std::wstring>(L"手机上的 text"));

    auto& session = sessions["PAD-1"];
    session->Take();
    form->PasteOrdered({});
    form->PasteOrdered({"first", "second"});
    form->PasteText("abc", 2);
    EXPECT_EQ(session->Take(), (std::vector<std::string>{"Copy(first)", "Copy(ab)"}));
}

// Docked beside a phone window near the screen's edges, the batch app window stays on the work
// area (the task bar's strip excluded), whole, its close button in reach; where there is room it
// keeps its place at the phone window's right edge.
TEST_F(PadFormToolsTest, TheBatchWindowDockedNearTheScreensEdgeStaysOnTheWorkArea) {
    ui::Screen::SetMonitors({{ui::UiRect(0, 0, 1600, 1000), ui::UiRect(0, 0, 1600, 960)}});
    pad_test::OwnerDouble batch;
    ASSERT_NE(batch.Create(nullptr, L"batch", ui::WS_CAPTION, 0, false, ui::UiRect(0, 0, 320, 445)), nullptr);
    PadForm::SetBatchWindowSource([&] { return batch.GetHWND(); });
    PadForm* form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    const ui::UiRect work(0, 0, 1600, 960);
    const struct {
        int right_gap;  // from the phone window's right edge to the screen's
        int top;
        bool docked;  // there is room at the phone window's right edge
    } cases[] = {{700, 100, true}, {100, 100, false}, {0, 100, false}, {700, 700, false}};
    for (const auto& c : cases) {
        const int width = static_cast<int>(form->GetWindowRect().GetWidth());
        form->MoveWindow(1600 - c.right_gap - width, c.top);
        const ui::UiRect rc = batch.GetWindowRect();
        SCOPED_TRACE(std::to_string(c.right_gap) + " " + std::to_string(c.top));
        EXPECT_GE(rc.left, work.left);
        EXPECT_GE(rc.top, work.top);
        EXPECT_LE(rc.right, work.right);
        EXPECT_LE(rc.bottom, work.bottom);
        EXPECT_EQ(rc.GetWidth(), 320);
        EXPECT_EQ(rc.GetHeight(), 445);
        if (c.docked) {
            EXPECT_EQ(rc.left,
                      form->GetWindowRect().right - form->GetShadowCorner().right - form->GetShadowCorner().left);
            EXPECT_EQ(rc.top, form->GetWindowRect().top);
        }
    }
    batch.DestroyWindow();
    ui::Screen::Reset();
}

TEST_F(PadFormToolsTest, ActivationTellsTheBatchWindowWhichPhoneLeads) {
    struct Batch : pad_test::OwnerDouble {
        ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override {
            if (msg == pad_msg::kBatchFollow) followed.push_back(reinterpret_cast<ui::HWND>(wparam));
            return OwnerDouble::HandleMessage(msg, wparam, lparam);
        }
        std::vector<ui::HWND> followed;
    } batch;
    ASSERT_NE(batch.Create(nullptr, L"batch", ui::WS_CAPTION, 0, false, ui::UiRect(0, 0, 300, 500)), nullptr);
    PadForm* form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    const ui::UiRect before = batch.GetWindowRect();
    PadForm::SetBatchWindowSource([&] { return batch.GetHWND(); });
    batch.ActivateWindow();
    batch.followed.clear();
    form->ActivateWindow();
    driver->RunUntilIdle();
    EXPECT_EQ(batch.followed, std::vector<ui::HWND>{form->GetHWND()});
    EXPECT_EQ(batch.GetWindowRect(), before) << "activation moves nothing";
    batch.DestroyWindow();
}

}  // namespace

// The batch app window, moved away by the user, docks again only when the phone window moves
// or changes size, not on a notice of its place that changed neither.
TEST_F(PadFormToolsTest, TheBatchWindowFollowsOnlyARealMoveOrResize) {
    pad_test::OwnerDouble batch;
    ASSERT_NE(batch.Create(nullptr, L"batch", ui::WS_CAPTION, 0, false, ui::UiRect(0, 0, 300, 500)), nullptr);
    PadForm::SetBatchWindowSource([&] { return batch.GetHWND(); });
    PadForm* form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    form->MoveWindow(100, 100);
    ASSERT_TRUE(driver->Click(form, L"btn_apps"));
    auto docked = [&] {
        const ui::UiRect rc = form->GetWindowRect();
        return batch.GetWindowRect().left == rc.right - form->GetShadowCorner().right - form->GetShadowCorner().left &&
               batch.GetWindowRect().top == rc.top;
    };
    ASSERT_TRUE(docked());
    const struct {
        const char* what;
        std::function<void()> change;
        bool docks;
    } cases[] = {
        {"a notice of no change", [&] { ui::SendMessage(form->GetHWND(), ui::WM_WINDOWPOSCHANGED, 0, 0); }, false},
        {"raised only",
         [&] { form->SetWindowPos(ui::HWND_TOP, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE); },
         false},
        {"moved", [&] { form->MoveWindow(130, 120); }, true},
        {"resized",
         [&] {
             const ui::UiRect rc = form->GetWindowRect();
             form->SetWindowPos(nullptr, 0, 0, static_cast<int>(rc.GetWidth()) + 20, static_cast<int>(rc.GetHeight()),
                                ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        batch.MoveWindow(10, 10);  // where the user put it
        c.change();
        driver->RunUntilIdle();
        EXPECT_EQ(docked(), c.docks);
        if (!c.docks) {
            EXPECT_EQ(batch.GetWindowRect().left, 10);
        }
    }
    batch.DestroyWindow();
}
