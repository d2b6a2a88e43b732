#include "devices/device_picker_items.h"
#include "devices/tests/devices_test_env.h"
#include "devices/transfer_form.h"

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "main/main_messages.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"
#include "ui/core/clipboard.h"

namespace {

using devices_test::DevicesTest;
using devices_test::kDemo;

// The main window as the transfer window sees it: a window that counts reload requests.
class OwnerForm : public nim_comp::WindowEx {
public:
    std::wstring GetWindowClassName() const override { return L"TransferOwner"; }
    std::wstring RegistryId() const override { return L"TransferOwner"; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"rename_form.xml"; }
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override {
        if (msg == WM_MAIN_REFRESH_LIST) ++reloads;
        return nim_comp::WindowEx::HandleMessage(msg, wparam, lparam);
    }
    int reloads = 0;
};

class TransferFormTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        owner = new OwnerForm();
        ASSERT_TRUE(owner->RegisterAndCreate(nullptr, L"TransferOwner", ui::WS_CAPTION, 0));
        owner->ShowWindow();
        ui::GetClipboard().SetText(L"before");
        TransferForm::SetChatOpener([this] { ++chats; });
    }
    void TearDown() override {
        TransferForm::SetChatOpener(nullptr);
        DevicesTest::TearDown();
    }
    TransferForm* Open() {
        ShowTransferForm(owner->GetHWND());
        driver->RunUntilIdle();
        return Registered();
    }
    static TransferForm* Registered() {
        return dynamic_cast<TransferForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::TransferForm, window_class::TransferForm));
    }
    static ui::TreeView* Tree(TransferForm* form) {
        return dynamic_cast<ui::TreeView*>(form->FindControl(L"transfer_tree"));
    }
    static DeviceGroupItem* Group(TransferForm* form, std::int64_t id) {
        return dynamic_cast<DeviceGroupItem*>(form->FindControl(std::to_wstring(id)));
    }
    // Group titles of the tree in order.
    static std::vector<std::wstring> Titles(TransferForm* form) {
        std::vector<std::wstring> out;
        ui::TreeNode* root = Tree(form)->GetRootNode();
        for (std::size_t i = 0; i < root->GetChildNodeCount(); ++i) {
            out.push_back(static_cast<DeviceGroupItem*>(root->GetChildNode(i))->title()->GetText());
        }
        return out;
    }
    // The phone rows' instance codes in tree order.
    static std::vector<std::string> PhoneRows(TransferForm* form) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < Tree(form)->GetCount(); ++i) {
            if (auto* row = dynamic_cast<DeviceListItem*>(Tree(form)->GetItemAt(i)))
                out.push_back(row->pad()->instanceCode);
        }
        return out;
    }
    static DeviceListItem* Row(TransferForm* form, const std::string& code) {
        for (std::size_t i = 0; i < Tree(form)->GetCount(); ++i) {
            auto* row = dynamic_cast<DeviceListItem*>(Tree(form)->GetItemAt(i));
            if (row && row->pad()->instanceCode == code) return row;
        }
        return nullptr;
    }
    void Fill(TransferForm* form, const std::wstring& acc, const std::wstring& ack, const std::wstring& pwd,
              const std::wstring& code) {
        for (auto [name, text] : {std::pair{L"rich_transfer_acc", acc},
                                  {L"rich_transfer_acc_ack", ack},
                                  {L"rich_auth_pwd", pwd},
                                  {L"rich_sms_code", code}}) {
            dynamic_cast<ui::RichEdit*>(driver->Find(form, name))->SetText(text);
        }
    }
    // The open result box's content runs as (text, colour) and its button, then closes it.
    std::vector<std::pair<std::wstring, std::wstring>> TakeResult(std::wstring* button) {
        std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.size() != 1) return {};
        ui::RichEdit* content = boxes[0]->GetContent();
        std::vector<std::pair<std::wstring, std::wstring>> runs;
        for (const auto& run : content->GetColorRuns()) {
            runs.emplace_back(content->GetText().substr(run.start, run.end - run.start), run.color);
        }
        *button = boxes[0]->GetYesButton()->GetText();
        EXPECT_FALSE(boxes[0]->GetNoButton()->IsVisible());
        boxes[0]->GetYesButton()->Activate();
        driver->RunUntilIdle();
        return runs;
    }

    OwnerForm* owner = nullptr;
    int chats = 0;
};

TEST_F(TransferFormTest, OnlyTransferablePhonesOfListedGroupsGetRows) {
    // 0001, 0002 and 0010 of group 101 and 0009 of group 0 are transferable as listed.
    const struct {
        const char* what;
        std::function<void(PadInfo&)> change;
        bool row;
    } cases[] = {
        {"a day left exactly", [](PadInfo& p) { p.expireSeconds = 86400; }, false},
        {"a second more", [](PadInfo& p) { p.expireSeconds = 86401; }, true},
        {"authorized to others", [](PadInfo& p) { p.isAuthorized = 2; }, false},
        {"authorized by others", [](PadInfo& p) { p.isAuthorized = 1; }, false},
        {"oversold", [](PadInfo& p) { p.overSoldDevice = true; }, false},
        {"transferred once", [](PadInfo& p) { p.isTransferable = 1; }, false},
        {"in maintenance", [](PadInfo& p) { p.maintenanceStatus = 1; }, false},
        {"in no listed group", [](PadInfo& p) { p.groupId = 999; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        PadInfo& pad = *Pad("HS-DEV-0009");  // the only row of group 0
        c.change(pad);
        TransferForm* form = Open();
        ASSERT_NE(form, nullptr);
        const std::vector<std::string> rows = PhoneRows(form);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "HS-DEV-0009"), c.row ? 1 : 0);
        EXPECT_EQ(Group(form, 0) != nullptr, c.row) << "a group without rows gets no row";
        EXPECT_EQ(form->row_count(), c.row ? 4 : 3);
        form->DestroyWindow();
        driver->RunUntilIdle();
    }

    // Rows in the group list's order, phones in the phone list's order; time in red below
    // three days; the tier logo; no authorization flag.
    Reload();
    Pad("CPH-DEV-0001")->expireSeconds = 259199;
    Pad("HW-DEV-0010")->expireSeconds = 259200;
    TransferForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(PhoneRows(form),
              (std::vector<std::string>{"HS-DEV-0009", "CPH-DEV-0001", "CPH-DEV-0002", "HW-DEV-0010"}));
    EXPECT_EQ(Titles(form), (std::vector<std::wstring>{L"默认分组 (0/1)", L"游戏多开 (0/3)"}));
    auto desc = [&](const char* code) {
        return dynamic_cast<ui::Label*>(Row(form, code)->FindSubControl(L"label_desc"));
    };
    EXPECT_EQ(desc("CPH-DEV-0001")->GetText(), L"2天23时");
    EXPECT_EQ(desc("CPH-DEV-0001")->GetStateTextColor(ui::kControlStateNormal), L"red");
    EXPECT_EQ(desc("HW-DEV-0010")->GetStateTextColor(ui::kControlStateNormal), L"black");
    EXPECT_EQ(Row(form, "HW-DEV-0010")->FindSubControl(L"control_vip")->GetBkImage().file, L"pay/VIP4_LOGO.png");
    EXPECT_EQ(Row(form, "HW-DEV-0010")->GetToolTipText(), L"云手机10  3天0分");
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"0");
    EXPECT_FALSE(driver->IsSelected(form, L"opt_transfer_all"));
}

TEST_F(TransferFormTest, NoRowAtAllCountsAsAllTicked) {
    for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->isTransferable = 1;
    TransferForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->row_count(), 0);
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"0");
    EXPECT_TRUE(driver->IsSelected(form, L"opt_transfer_all"));
}

// A double click made as the pointer makes it (press, release, double press, release): the
// first release ticks the row, the double click unticks what is shown, and the last
// release ticks nothing again.
TEST_F(TransferFormTest, ARealDoubleClickOnARowLeavesItUnticked) {
    TransferForm* form = Open();
    ASSERT_NE(form, nullptr);
    Group(form, 0)->FindSubControl(L"chk_fold")->Activate();
    driver->RunUntilIdle();
    DeviceListItem* row = Row(form, "HS-DEV-0009");
    ASSERT_NE(row, nullptr);
    row->SetName(L"row_under_test");
    ASSERT_TRUE(driver->DoubleClick(form, L"row_under_test"));
    EXPECT_FALSE(Pad("HS-DEV-0009")->transferTicked);
    EXPECT_FALSE(row->checkbox()->IsSelected());
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"0");
    EXPECT_EQ(Titles(form)[0], L"默认分组 (0/1)");

    // A single click still ticks it.
    ASSERT_TRUE(driver->Click(form, L"row_under_test"));
    EXPECT_TRUE(Pad("HS-DEV-0009")->transferTicked);
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"1");
}

TEST_F(TransferFormTest, GroupBoxesCountsSelectAllAndDoubleClick) {
    Pad("CPH-DEV-0002")->transferTicked = true;
    TransferForm* form = Open();
    ASSERT_NE(form, nullptr);
    DeviceGroupItem* games = Group(form, 101);
    ASSERT_NE(games, nullptr);
    EXPECT_EQ(Titles(form)[1], L"游戏多开 (1/3)");
    EXPECT_EQ(games->checkbox()->GetStateImages().images[ui::kControlStateNormal].file, TransferForm::kPartCheckImage);
    EXPECT_FALSE(games->checkbox()->IsSelected());
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"1");

    // The group box ticks its rows, folded as they are, then unticks them.
    games->checkbox()->Activate();
    EXPECT_EQ(Titles(form)[1], L"游戏多开 (3/3)");
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"3");
    EXPECT_TRUE(Pad("HW-DEV-0010")->transferTicked);
    games->checkbox()->Activate();
    EXPECT_EQ(Titles(form)[1], L"游戏多开 (0/3)");
    EXPECT_EQ(games->checkbox()->GetStateImages().images[ui::kControlStateNormal].file, TransferForm::kCheckNoImage);
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"0");

    // A row's own box recounts.
    Row(form, "HS-DEV-0009")->checkbox()->Activate();
    EXPECT_EQ(Titles(form)[0], L"默认分组 (1/1)");
    EXPECT_TRUE(Group(form, 0)->checkbox()->IsSelected());
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"1");

    // "全选" ticks the rows of folded groups too; ticking all selects it by itself.
    ASSERT_FALSE(games->IsExpand());
    ASSERT_TRUE(driver->Click(form, L"opt_transfer_all"));
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"4");
    EXPECT_TRUE(Pad("CPH-DEV-0001")->transferTicked);
    EXPECT_EQ(Titles(form), (std::vector<std::wstring>{L"默认分组 (1/1)", L"游戏多开 (3/3)"}));

    // Unfold group 0 only; a double click unticks what is shown and leaves the folded rows.
    Group(form, 0)->FindSubControl(L"chk_fold")->Activate();
    EXPECT_TRUE(UserData::GetInstance().groups.at(0)->transferExpanded);
    // The tree's double click (as its rows pass theirs on to it).
    Tree(form)->SendEvent(ui::kEventMouseDoubleClick);
    EXPECT_FALSE(Pad("HS-DEV-0009")->transferTicked);
    EXPECT_TRUE(Pad("CPH-DEV-0001")->transferTicked);
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"3");
    EXPECT_FALSE(driver->IsSelected(form, L"opt_transfer_all"));
    EXPECT_EQ(Titles(form), (std::vector<std::wstring>{L"默认分组 (0/1)", L"游戏多开 (3/3)"}));

    // Selecting a phone row through the tree ticks it.
    ASSERT_TRUE(driver->Click(form, L"0"));  // the group row itself: ticks its one phone
    EXPECT_TRUE(Pad("HS-DEV-0009")->transferTicked);
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"4");
    // Selected rows show it through their tick boxes only, never with the list's selected
    // background.
    ASSERT_TRUE(Group(form, 0)->IsSelected());
    for (ui::ListContainerElement* row : {static_cast<ui::ListContainerElement*>(Group(form, 0)),
                                          static_cast<ui::ListContainerElement*>(Row(form, "HS-DEV-0009"))}) {
        SCOPED_TRACE(row->GetName());
        for (int state : {ui::kControlStateNormal, ui::kControlStateHot}) {
            EXPECT_TRUE(row->GetSelectedLook().colors[state].empty()) << state;
        }
    }

    // Ticks and folds live in the records: a new window shows them again.
    form->DestroyWindow();
    driver->RunUntilIdle();
    form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->Text(form, L"label_selected_num"), L"4");
    EXPECT_TRUE(Group(form, 0)->IsExpand());
    EXPECT_FALSE(Group(form, 101)->IsExpand());
    EXPECT_TRUE(driver->IsSelected(form, L"opt_transfer_all"));
}

TEST_F(TransferFormTest, ChecksRunInOrderAndNothingReachesTheService) {
    for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->isTransferable = 0;
    for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->expireSeconds = 30 * 86400;
    for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->groupId = 0;
    for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->maintenanceStatus = 0;
    for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->overSoldDevice = false;
    for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->isAuthorized = 0;
    TransferForm* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->row_count(), 10);
    ASSERT_TRUE(driver->Click(form, L"opt_code_auth"));
    const struct {
        int ticked;
        const wchar_t* acc;
        const wchar_t* ack;
        bool agreed;
        bool sms;
        const wchar_t* pwd;
        const wchar_t* code;
        const wchar_t* text;
    } cases[] = {
        {0, L"", L"", false, true, L"", L"", L"请勾选需要转移的设备！"},
        {1, L"", L"", false, true, L"", L"", L"请输入转移到账号"},
        {1, L"13900139000", L"13900139001", false, true, L"", L"", L"确认账号不一致"},
        {1, L"13800138000", L"13800138000", false, true, L"", L"", L"不能转移给自己！"},
        {11, L"13900139000", L"13900139000", false, true, L"", L"", L"单次最多只支持转移10台云手机！"},
        {10, L"13900139000", L"13900139000", false, true, L"", L"", L"需要同意转移协议！"},
        {10, L"13900139000", L"13900139000", true, true, L"Skylet2024", L"", L"请输入验证码"},
        {10, L"13900139000", L"13900139000", true, false, L"", L"123456", L"请输入密码"},
    };
    // Eleven rows are needed for the limit: one more phone of the list.
    UserData& data = UserData::GetInstance();
    auto extra = std::make_shared<PadInfo>(*Pad("CPH-DEV-0001"));
    extra->instanceCode = "EXTRA-0011";
    extra->id = 50011;
    data.padInfos[extra->instanceCode] = extra;
    data.orderedCodes.push_back(extra->instanceCode);
    form->BuildTree();
    ASSERT_EQ(form->row_count(), 11);
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.text));
        const std::vector<std::string> rows = PhoneRows(form);
        for (int i = 0; i < 11; ++i) Pad(rows[i])->transferTicked = i < c.ticked;
        form->RefreshTicks(TransferForm::TickChange::kNone);
        if (driver->IsSelected(form, L"chk_transfer_agreement") != c.agreed) {
            ASSERT_TRUE(driver->Click(form, L"chk_transfer_agreement"));
        }
        ASSERT_TRUE(driver->Click(form, c.sms ? L"opt_code_auth" : L"opt_pwd_auth"));
        Fill(form, c.acc, c.ack, c.pwd, c.code);
        ASSERT_TRUE(driver->Click(form, L"btn_ok"));
        EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(c.text), std::wstring(L"系统提示")));
    }
    DrainNet();
    EXPECT_EQ(Sent("/app/instance/userEquipmentTransfer"), 0u);
}

TEST_F(TransferFormTest, AnswersReportCountsInColourAndReloadOnlyWhenAPhoneMoved) {
    struct Case {
        const char* what;
        std::vector<const char*> ticked;
        std::function<void()> arrange;
        std::vector<std::pair<std::wstring, std::wstring>> runs;
        const wchar_t* button;
        const wchar_t* clipboard;
        bool reload;
    };
    const std::vector<Case> cases = {
        {"all refused",
         {"CPH-DEV-0001", "HS-DEV-0009"},
         [&] {
             service.accounts().RefuseTransferOf({50001, 50009});
         },
         {{L"转移成功0台设备！", L"delay_green"},
          {L"\n转移失败2台！", L"red"},
          {L"（已复制到剪切板）", L"dark_gray"},
          {L"\n请联系客服处理.", L"blue"}},
         L"联系客服",
         L"50001\n50009\n",
         false},
        {"some refused",
         {"CPH-DEV-0001", "HS-DEV-0009"},
         [&] { service.accounts().RefuseTransferOf({50001}); },
         {{L"转移成功1台设备！", L"delay_green"},
          {L"\n转移失败1台！", L"red"},
          {L"（已复制到剪切板）", L"dark_gray"},
          {L"\n请联系客服处理.", L"blue"}},
         L"联系客服",
         L"50001\n",
         true},
        {"more refused than sent",
         {"CPH-DEV-0002"},
         [&] {
             service.InjectFailure("/app/instance/userEquipmentTransfer",
                                   devservice::Failure::RawBody(R"({"code":200,"msg":"ok","data":[1,"x",2,3]})"));
         },
         {{L"转移成功0台设备！", L"delay_green"},
          {L"\n转移失败3台！", L"red"},
          {L"（已复制到剪切板）", L"dark_gray"},
          {L"\n请联系客服处理.", L"blue"}},
         L"联系客服",
         L"1\n2\n3\n",
         false},
        {"none refused", {"CPH-DEV-0002"}, [] {}, {{L"转移成功1台设备！", L"delay_green"}}, L"确定", L"before", true},
    };
    int reloads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::GetClipboard().SetText(L"before");
        service.accounts().RefuseTransferOf({});
        c.arrange();
        for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->transferTicked = false;
        for (const char* code : c.ticked) Pad(code)->transferTicked = true;
        TransferForm* form = Open();
        ASSERT_NE(form, nullptr);
        Fill(form, L"13900139000", L"13900139000", L"Skylet2024", L"");
        ASSERT_TRUE(driver->Click(form, L"btn_ok"));
        DrainNet();
        ASSERT_NE(form->GetLoadingBox(), nullptr) << "the overlay covered the wait";
        EXPECT_FALSE(form->GetLoadingBox()->IsVisible());
        std::wstring button;
        const int chats_before = chats;
        EXPECT_EQ(TakeResult(&button), c.runs);
        EXPECT_EQ(button, c.button);
        EXPECT_EQ(chats, chats_before + (std::wstring(c.button) == L"联系客服" ? 1 : 0));
        EXPECT_EQ(ui::GetClipboard().GetText().value_or(L""), c.clipboard);
        reloads += c.reload ? 1 : 0;
        EXPECT_EQ(owner->reloads, reloads);

        // The tree is rebuilt from the reloaded list 3500 ms later, only after a move.
        Reload();
        const std::size_t before = PhoneRows(form).size();
        driver->Advance(std::chrono::milliseconds(3499));
        driver->RunUntilIdle();
        EXPECT_EQ(PhoneRows(form).size(), before);
        driver->Advance(std::chrono::milliseconds(1));
        driver->RunUntilIdle();
        if (c.reload) {
            EXPECT_LT(PhoneRows(form).size(), before) << "the moved phone has left the tree";
        } else {
            EXPECT_EQ(PhoneRows(form).size(), before);
        }
        ASSERT_EQ(Registered(), form) << "the window stays open";
        EXPECT_EQ(driver->Text(form, L"rich_transfer_acc"), L"13900139000");
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
    // The bodies: password only for type 1, ids in list order.
    const std::vector<Json::Value> bodies = Bodies("/app/instance/userEquipmentTransfer");
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], J(R"({"transferType":1,"phoneNumber":"13900139000","userInstanceIds":[50001,50009],
                                "password":"Skylet2024"})"));
    Reload();
    const auto& codes = UserData::GetInstance().orderedCodes;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "CPH-DEV-0002"), 0) << "moved to the other account";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "HS-DEV-0009"), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "CPH-DEV-0001"), 1);
}

TEST_F(TransferFormTest, SmsCodeIsSentForTypeTwoAndAClosedWindowShowsNoBox) {
    Pad("CPH-DEV-0001")->transferTicked = true;
    TransferForm* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"opt_code_auth"));
    ASSERT_TRUE(driver->Click(form, L"btn_sms_code"));
    EXPECT_EQ(driver->Text(form, L"btn_sms_code"), L"重新发送(60s)");
    DrainNet();
    const auto code = service.accounts().SentCode(kDemo, "equipmentTransfer");
    ASSERT_TRUE(code.has_value());
    Fill(form, L"13900139000", L"13900139000", L"ignored", Utf8ToWide(*code));
    service.InjectFailure("/app/instance/userEquipmentTransfer", devservice::Failure::Delay(300));
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    form->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_TRUE(owner->IsWindowEnabled());
    DrainNet();
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_EQ(ui::GetClipboard().GetText().value_or(L""), L"before");
    EXPECT_EQ(owner->reloads, 0);
    const std::vector<Json::Value> bodies = Bodies("/app/instance/userEquipmentTransfer");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0],
              J(R"({"transferType":2,"phoneNumber":"13900139000","userInstanceIds":[50001],"code":")" + *code + "\"}"));
}

TEST_F(TransferFormTest, AFailedTransferHidesTheOverlayAndKeepsTheTicks) {
    Pad("CPH-DEV-0001")->transferTicked = true;
    TransferForm* form = Open();
    ASSERT_NE(form, nullptr);
    Fill(form, L"13900139000", L"13900139000", L"wrong", L"");
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    DrainNet();
    EXPECT_FALSE(form->GetLoadingBox()->IsVisible());
    EXPECT_EQ(raised.at(static_cast<int>(AppEvent::ErrorMessage)).load(), 1);
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_TRUE(Pad("CPH-DEV-0001")->transferTicked);
    EXPECT_EQ(owner->reloads, 0);

    ASSERT_TRUE(driver->Click(form, L"btn_transfer_agreement"));
    EXPECT_EQ(opener->opened(), std::vector<std::string>{service.base_url() + "/app/transfer_agreement.html"});
}

}  // namespace
