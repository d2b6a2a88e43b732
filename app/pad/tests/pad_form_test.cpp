#include "pad/tests/pad_form_test_env.h"

#include "base/text_convert.h"
#include "core/store/key_mapping.h"
#include "ui_ext/hot_key.h"

namespace {

using pad_test::PadFormTest;

TEST_F(PadFormTest, OnePhoneOneWindowAndTheOrientationOfANewOne) {
    struct Case {
        int screenDirection;
        bool settingScreen;
        int orientation;
    };
    const Case cases[] = {{0, true, 1}, {0, false, 0}, {1, true, 0}, {2, false, 1}, {7, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenDirection);
        settings().screenDirection = c.screenDirection;
        settings().settingScreen = c.settingScreen;
        PadForm* form = Open("PAD-0");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetOrientation(), c.orientation);
        EXPECT_EQ(form->GetWindowText(), L"云手机0(IDPAD-0)");
        EXPECT_EQ(driver->Text(form, L"label_deviceID"), L"云手机0(IDPAD-0)");
        EXPECT_EQ(UserData::GetInstance().padInfos["PAD-0"]->windowHandle, form->GetHWND());
        EXPECT_TRUE(sessions["PAD-0"]->IsWindowOpen());
        form->DestroyWindow();
        driver->RunUntilIdle();
        EXPECT_FALSE(sessions["PAD-0"]->IsWindowOpen());
        EXPECT_EQ(UserData::GetInstance().padInfos["PAD-0"]->windowHandle, nullptr);
    }

    // A minimised window comes back as it was, and no second one is made.
    settings().screenDirection = 2;
    PadForm* first = Open("PAD-1");
    ASSERT_NE(first, nullptr);
    first->SendMessage(ui::WM_SYSCOMMAND, ui::SC_MINIMIZE, 0);
    ASSERT_TRUE(first->IsIconic());
    settings().screenDirection = 1;
    EXPECT_EQ(Open("PAD-1"), first);
    EXPECT_FALSE(first->IsIconic());
    EXPECT_EQ(first->GetOrientation(), 1);
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(PadForm::kClassName).size(), 1u);

    // One window at a time: the others close, the asked one stays.
    PadForm* second = Open("PAD-2");
    ASSERT_NE(second, nullptr);
    settings().onlyOpenOne = true;
    EXPECT_EQ(Open("PAD-2"), second);
    EXPECT_EQ(Registered("PAD-1"), nullptr);
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(PadForm::kClassName).size(), 1u);

    // No record, no window.
    EXPECT_EQ(Open("GONE"), nullptr);
    EXPECT_EQ(Registered("GONE"), nullptr);
}

TEST_F(PadFormTest, AttachingRestartsOnlyTheOutsideLibrarysStreamForANewLine) {
    struct Case {
        const char* code;
        int savedLine;
        int sessionLine;
        bool playing;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"PAD-0", 2, 0, true, {"Stop(1)", "Level(3)", "Audio(1)", "Start(0)"}},
        {"PAD-0", 2, 2, true, {"Level(3)", "Audio(1)", "Resume(0)"}},
        {"PAD-1", 3, 0, true, {"Level(3)", "Audio(1)", "Resume(0)"}},
        {"PAD-2", 1, 0, false, {"Level(3)", "Audio(1)", "Start(0)"}},
        {"PAD-3", 9, 1, true, {"Level(3)", "Audio(1)", "Resume(0)"}},  // a line out of range counts as 0
    };
    settings().qualityLevel = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " line " + std::to_string(c.savedLine));
        auto& session = sessions[c.code];
        session->SetLine(c.sessionLine);
        if (c.playing) session->MarkPlaying();
        session->Take();
        owner->ints["server_line_ID" + std::string(c.code)] = c.savedLine;
        PadForm* form = Open(c.code);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(session->Take(), c.calls);
        EXPECT_EQ(session->GetLine(), c.savedLine > 3 ? 0 : c.savedLine);
        EXPECT_EQ(session->GetWindowOpenFlag(), 1);
        EXPECT_EQ(session->GetForm(), form);
        EXPECT_EQ(owner->Take(), std::vector<std::string>{"3075"});
        EXPECT_EQ(driver->Text(form, L"btn_quality"), L"标清");
        form->DestroyWindow();
        driver->RunUntilIdle();
        owner->Take();
    }
}

TEST_F(PadFormTest, TheFirstWindowLeadsGroupControlAndItsCloseHandsTheLeadBack) {
    UserData& data = UserData::GetInstance();
    data.syncOn = true;
    settings().enableSyncClose = true;
    PadForm* master = Open("PAD-0");
    PadForm* other = Open("PAD-1");
    ASSERT_NE(master, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(data.syncMasterCode, "PAD-0");
    master->UpdateTitle();
    EXPECT_EQ(driver->Text(master, L"label_deviceID"), L"云手机0(IDPAD-0) 主控");
    EXPECT_EQ(dynamic_cast<ui::Label*>(driver->Find(master, L"label_deviceID"))->GetFont(), L"system_bold_12");
    EXPECT_EQ(master->GetWindowText(), L"云手机0(IDPAD-0)") << "the caption keeps the set-up title";
    other->UpdateTitle();
    EXPECT_EQ(driver->Text(other, L"label_deviceID"), L"云手机1(IDPAD-1)");
    owner->Take();

    other->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_EQ(owner->Take(), std::vector<std::string>{}) << "not the master: group control stays";
    master->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_EQ(owner->Take(), (std::vector<std::string>{"3055", "3075"}));
    EXPECT_EQ(data.syncMasterCode, "");

    // One window at a time: the newest window leads even when another one does.
    settings().onlyOpenOne = true;
    data.syncMasterCode = "PAD-3";
    ASSERT_NE(Open("PAD-2"), nullptr);
    EXPECT_EQ(data.syncMasterCode, "PAD-2");
}

TEST_F(PadFormTest, AWindowWithoutASessionStillHandsItsLeadBack) {
    UserData& data = UserData::GetInstance();
    data.sessions.erase("PAD-3");
    data.syncOn = true;
    PadForm* form = Open("PAD-3");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetSession(), nullptr);
    EXPECT_EQ(data.syncMasterCode, "PAD-3");
    ASSERT_TRUE(driver->Click(form, L"btn_home"));  // nothing to send to
    owner->Take();
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    driver->RunUntilIdle();
    EXPECT_EQ(data.syncMasterCode, "");
    // The close asks for the ticked phones first: one still replaying would hold it.
    EXPECT_EQ(owner->Take(), (std::vector<std::string>{"3068 PAD-3", "3075"}));
    EXPECT_TRUE(sessions["PAD-3"]->Take().empty());
}

TEST_F(PadFormTest, ClosingGivesTheSessionBackOrStopsItForGoodWhenThePhoneLeft) {
    struct Case {
        const char* name;
        bool playing;
        bool syncPage;
        bool removed;
        std::vector<std::string> calls;
        bool stoppedByError = false;  // not paused: the session stopped on an error
    };
    const Case cases[] = {
        {"paused", false, false, false, {"Audio(0)", "Level(5)", "Resume(1)"}},
        {"stopped by an error", false, false, false, {"Audio(0)", "Level(5)", "Start(1)"}, true},
        {"playing", true, false, false, {"Audio(0)", "Level(5)"}},
        {"playing, page sync", true, true, false, {"Audio(0)", "Level(5)", "Stop(1)", "Start(1)"}},
        {"left the list", true, false, true, {"Stop(33)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().syncPageDevice = c.syncPage;
        auto& session = sessions["PAD-1"];
        session->SetViewDirection(0);
        PadForm* form = Open("PAD-1");
        ASSERT_NE(form, nullptr);
        if (c.playing) {
            session->MarkPlaying();
        } else if (c.stoppedByError) {
            session->Stop(kPadStopped);
        } else {
            session->Stop(kPadStopped | kPadPaused);
        }
        session->Take();
        if (c.removed) {
            ui::SendMessage(form->GetHWND(), pad_msg::kRebootPad, 0, 0);
        } else {
            ASSERT_TRUE(driver->Click(form, L"closebtn"));
        }
        driver->RunUntilIdle();
        EXPECT_EQ(Registered("PAD-1"), nullptr);
        EXPECT_EQ(session->Take(), c.calls);
        EXPECT_EQ(session->GetForm(), nullptr);
        EXPECT_EQ(session->GetWindowOpenFlag(), 0);
        EXPECT_EQ(session->GetViewDirection(), 0);
        if (c.removed) {
            EXPECT_EQ(session->GetState(), static_cast<uint32_t>(kPadStopped | kPadClosing));
        }
    }
}

TEST_F(PadFormTest, KeysAndCharactersReachThePhone) {
    struct Case {
        const char* name;
        const char* code;
        bool localIme;
        bool escBack;
        std::vector<ui::UINT> keys;  // each a key-down then a key-up
        std::vector<wchar_t> chars;
        std::vector<std::string> calls;
        bool closed = false;
    };
    const Case cases[] = {
        {"keypad digit and point",
         "PAD-0",
         false,
         false,
         {101, 110},
         {},
         {"Key(1,6,53)", "Key(2,6,53)", "Key(1,52,190)", "Key(2,52,190)"}},
        {"letters as keys without local ime",
         "PAD-0",
         false,
         false,
         {'A'},
         {L'a', L'中'},
         {"Key(1,30,65)", "Key(2,30,65)", "Text(中)"}},
        {"local ime: letters only as text",
         "PAD-0",
         true,
         false,
         {'A', ui::VK_LEFT, ui::VK_BACK},
         {L'a', 8},
         {"Key(1,105,37)", "Key(2,105,37)", "Key(1,14,8)", "Key(2,14,8)", "Text(a)"}},
        {"kind 1: Q as text too", "PAD-1", false, false, {}, {L'Q', L'q', L'w'}, {"Text(Q)", "Text(q)"}},
        {"kind 2: the Android code", "PAD-2", true, false, {ui::VK_RETURN, 'A'}, {}, {"Key(1,66,13)", "Key(2,66,13)"}},
        {"kind 2 without local ime sends no key", "PAD-2", false, false, {'A', ui::VK_RETURN}, {}, {}},
        // Esc either goes to the phone as back or closes the window, never both: the phone
        // gets no key of a press that closed its window.
        {"Esc as back stays open", "PAD-0", false, true, {ui::VK_ESCAPE}, {}, {"Key(1,158,27)", "Key(2,158,27)"}},
        {"Esc as back with local ime", "PAD-1", true, true, {ui::VK_ESCAPE}, {}, {"Key(1,158,27)", "Key(2,158,27)"}},
        {"Esc closes and sends nothing", "PAD-0", false, false, {ui::VK_ESCAPE}, {}, {"Audio(0)", "Level(5)"}, true},
        {"Esc closes and sends nothing with local ime",
         "PAD-1",
         true,
         false,
         {ui::VK_ESCAPE},
         {},
         {"Audio(0)", "Level(5)"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().localIme = c.localIme;
        settings().keyEscBack = c.escBack;
        PadForm* form = Open(c.code);
        ASSERT_NE(form, nullptr);
        auto& session = sessions[c.code];
        session->Take();
        const ui::HWND hwnd = form->GetHWND();
        for (ui::UINT key : c.keys) {
            ui::SendMessage(hwnd, ui::WM_KEYDOWN, key, 0);
            ui::SendMessage(hwnd, ui::WM_KEYUP, key, 0);
        }
        for (wchar_t ch : c.chars) ui::SendMessage(hwnd, ui::WM_CHAR, static_cast<ui::WPARAM>(ch), 0);
        driver->RunUntilIdle();
        EXPECT_EQ(session->Take(), c.calls);
        EXPECT_EQ(Registered(c.code) == nullptr, c.closed);
        if (!c.closed) form->DestroyWindow();
        driver->RunUntilIdle();
    }
}

TEST_F(PadFormTest, CtrlVPastesTheNewestClipboardEntry) {
    PadForm* form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    auto& session = sessions["PAD-1"];
    const ui::HWND hwnd = form->GetHWND();
    auto ctrlV = [&] {
        ui::SendMessage(hwnd, ui::WM_KEYDOWN, ui::VK_CONTROL, 0);
        ui::SendMessage(hwnd, ui::WM_KEYDOWN, 'V', 0);
        ui::SendMessage(hwnd, ui::WM_KEYUP, 'V', 0);
        ui::SendMessage(hwnd, ui::WM_KEYUP, ui::VK_CONTROL, 0);
        driver->RunUntilIdle();
    };
    session->Take();
    ctrlV();
    std::vector<std::string> calls = session->Take();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("Copy", 0) == 0; }), 0);
    auto& history = UserData::GetInstance().clipboardHistory;
    history.push_back(ClipboardEntry{1, false, L"旧的"});
    history.push_back(ClipboardEntry{2, true, L"最新 text"});
    ctrlV();
    calls = session->Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Copy(最新 text)"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("Key(1", 0) == 0 && s.find(",86)") != std::string::npos; }), 0)
        << "V is not sent as a key with Ctrl";
}

TEST_F(PadFormTest, AFocusedShortcutFieldKeepsItsKeys) {
    PadForm* form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    auto* field = new ui::HotKey();
    ASSERT_TRUE(dynamic_cast<ui::Box*>(driver->Find(form, L"box_keypos"))->Add(field));
    field->SetFocus();
    ASSERT_EQ(form->GetFocus(), field);
    auto& session = sessions["PAD-0"];
    session->Take();
    ui::SendMessage(form->GetHWND(), ui::WM_KEYDOWN, 'A', 0);
    ui::SendMessage(form->GetHWND(), ui::WM_KEYUP, 'A', 0);
    EXPECT_EQ(session->Take(), std::vector<std::string>{});
    form->KillFocus();
    ui::SendMessage(form->GetHWND(), ui::WM_KEYDOWN, ui::VK_BACK, 0);
    EXPECT_EQ(session->Take(), std::vector<std::string>{"Key(1,14,8)"});
}

}  // namespace
