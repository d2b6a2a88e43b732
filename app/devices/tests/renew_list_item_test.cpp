#include "devices/renew_list_item.h"
#include "devices/tests/devices_test_env.h"

#include "ui/comp/window_ex.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"

namespace {

using devices_test::DevicesTest;

// A window holding a renewal list as the purchase page lays it out: several rows
// selectable at once, box selection on.
class ListHost : public nim_comp::WindowEx {
public:
    std::wstring GetWindowClassName() const override { return L"RenewListHost"; }
    std::wstring RegistryId() const override { return L"RenewListHost"; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"rename_form.xml"; }
    void InitWindow() override {
        list = new ui::ListBox();
        list->SetName(L"renew_list");
        list->SetSingleSelect(false);
        list->SetBoxSelect(true);
        GetRoot()->Add(list);
    }
    ui::ListBox* list = nullptr;
};

class RenewListItemTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        host = new ListHost();
        ASSERT_TRUE(host->RegisterAndCreate(nullptr, L"RenewListHost", ui::WS_CAPTION, 0));
        host->ShowWindow();
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this](void*) { ++renew_events; };
        EventBus::GetInstance().Subscribe(AppEvent::RenewSelectionChanged, event);
    }
    void TearDown() override {
        EventBus::GetInstance().Unsubscribe(AppEvent::RenewSelectionChanged, this);
        DevicesTest::TearDown();
    }
    // The list rebuilt from the phone records, as the purchase page fills it.
    void Fill(std::initializer_list<const char*> codes) {
        host->list->RemoveAll();
        rows.clear();
        for (const char* code : codes) {
            RenewListItem* row = RenewListItem::Create();
            ASSERT_NE(row, nullptr);
            row->SetName(L"row_" + std::to_wstring(rows.size()));
            ASSERT_TRUE(host->list->Add(row));
            row->Init(Pad(code));
            rows.push_back(row);
        }
        driver->RunUntilIdle();
    }
    bool Ticked(std::size_t i) const {
        return dynamic_cast<ui::CheckBox*>(rows[i]->FindSubControl(L"chk_device_name"))->IsSelected();
    }

    ListHost* host = nullptr;
    std::vector<RenewListItem*> rows;
    std::atomic<int> renew_events{0};
};

TEST_F(RenewListItemTest, ShowsThePhoneAndItsKeptState) {
    Pad("CPH-DEV-0001")->renewTicked = true;
    Pad("CPH-DEV-0002")->renewSelected = true;
    Pad("BD-DEV-0008")->expireSeconds = 86400 * 3;  // whole days: minutes shown
    Fill({"CPH-DEV-0001", "CPH-DEV-0002", "BD-DEV-0008"});
    EXPECT_TRUE(Ticked(0));
    EXPECT_FALSE(rows[0]->IsSelected());
    EXPECT_TRUE(rows[1]->IsSelected());
    EXPECT_FALSE(Ticked(1));
    EXPECT_EQ(rows[0]->GetDataID(), L"50001");
    EXPECT_EQ(rows[0]->FindSubControl(L"ctl_device_vip")->GetBkImage().file, L"pay/VIP1_LOGO.png");
    EXPECT_EQ(rows[2]->FindSubControl(L"ctl_device_vip")->GetBkImage().file, L"pay/VIP_CUSTOM_LOGO.png");
    EXPECT_EQ(driver->Text(host, L"row_0"), L"");
    EXPECT_EQ(dynamic_cast<ui::Label*>(rows[0]->FindSubControl(L"label_device_title"))->GetText(), L"云手机1");
    EXPECT_EQ(dynamic_cast<ui::Label*>(rows[2]->FindSubControl(L"label_device_expire"))->GetText(), L"3天0分");
    EXPECT_EQ(renew_events.load(), 0) << "filling announces nothing";
}

TEST_F(RenewListItemTest, ListSelectionTicksQuietlyAndTheBoxAnnouncesOnce) {
    Fill({"CPH-DEV-0001", "CPH-DEV-0002", "HS-DEV-0009"});

    // A click on a row: selected and ticked, no announcement from the row.
    ASSERT_TRUE(driver->Click(host, L"row_1"));
    EXPECT_TRUE(rows[1]->IsSelected());
    EXPECT_TRUE(Ticked(1));
    EXPECT_TRUE(Pad("CPH-DEV-0002")->renewTicked);
    EXPECT_TRUE(Pad("CPH-DEV-0002")->renewSelected);
    EXPECT_EQ(renew_events.load(), 0);

    // The row's tick box: the tick alone, announced once each way.
    rows[0]->FindSubControl(L"chk_device_name")->Activate();
    EXPECT_TRUE(Pad("CPH-DEV-0001")->renewTicked);
    EXPECT_FALSE(Pad("CPH-DEV-0001")->renewSelected);
    EXPECT_EQ(renew_events.load(), 1);
    rows[0]->FindSubControl(L"chk_device_name")->Activate();
    EXPECT_FALSE(Pad("CPH-DEV-0001")->renewTicked);
    EXPECT_EQ(renew_events.load(), 2);

    // Select-all and its reverse move selection and ticks of every row together.
    host->list->SelectAll(true);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(Ticked(i) && rows[i]->IsSelected()) << i;
    host->list->SelectAll(false);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_FALSE(Ticked(i) || rows[i]->IsSelected()) << i;
    EXPECT_FALSE(Pad("HS-DEV-0009")->renewTicked);
    EXPECT_EQ(renew_events.load(), 2);

    // A disabled row ignores selection, by the list or not.
    rows[2]->SetEnabled(false);
    rows[2]->ApplySelection(true, true, true);
    host->list->SelectAll(true);
    EXPECT_FALSE(rows[2]->IsSelected());
    EXPECT_FALSE(Pad("HS-DEV-0009")->renewTicked);
    EXPECT_FALSE(Pad("HS-DEV-0009")->renewSelected);

    // A rebuilt list shows the same state.
    Fill({"CPH-DEV-0001", "CPH-DEV-0002", "HS-DEV-0009"});
    EXPECT_TRUE(Ticked(0) && rows[0]->IsSelected());
    EXPECT_FALSE(Ticked(2) || rows[2]->IsSelected());
    EXPECT_EQ(renew_events.load(), 2);
}

}  // namespace
