#include "main/device_tree.h"

#include "devices/rename_form.h"
#include "devices/tests/devices_test_env.h"
#include "main/device_item.h"
#include "main/device_list_host.h"
#include "main/group_item.h"
#include "main/group_list_menu.h"
#include "core/util/util_time.h"
#include "main/main_messages.h"
#include "ui/comp/menu_wnd.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/core/window_backend.h"
#include "ui/render/window_renderer.h"

namespace {

using devices_test::DevicesTest;

constexpr const wchar_t* kPart = L"../public/checkbox/part_check.png";
constexpr const wchar_t* kNone = L"../public/checkbox/check_no.png";

// The main window as the tree rows see it: a window holding "padcode_tree" that counts
// the recounts and tree refreshes the rows ask for, and records the menu's messages.
// Its group list opens as a real menu window titled "MenuWnd".
class TreeHost : public nim_comp::WindowEx, public DeviceListHost {
public:
    std::wstring GetWindowClassName() const override { return L"TreeHost"; }
    std::wstring RegistryId() const override { return L"TreeHost"; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"rename_form.xml"; }
    void InitWindow() override {
        GetRoot()->RemoveAll();
        tree = new ui::TreeView();
        tree->SetName(L"padcode_tree");
        tree->SetSingleSelect(false);
        GetRoot()->Add(tree);
    }
    bool ApplyTickAction(bool noRebuild, const TickAction* action) override {
        ++recounts;
        EXPECT_FALSE(noRebuild);
        EXPECT_EQ(action, nullptr);
        return true;
    }
    void RefreshDeviceTree() override {
        ++refreshes;
        RefreshDeviceTreeRows(tree, UserData::GetInstance());
    }
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override {
        if (msg == WM_MAIN_COPY_IDS || msg == WM_MAIN_RENAME || msg == WM_MAIN_GROUP_MENU) {
            messages.push_back({msg, wparam ? reinterpret_cast<const char*>(wparam) : ""});
            if (msg == WM_MAIN_GROUP_MENU) {
                anchor = reinterpret_cast<ui::Control*>(lparam);
                ShowGroupListMenu(GetHWND(), {1500, 600}, {});
            }
            return 1;
        }
        return nim_comp::WindowEx::HandleMessage(msg, wparam, lparam);
    }

    ui::TreeView* tree = nullptr;
    int recounts = 0;
    int refreshes = 0;
    std::vector<std::pair<ui::UINT, std::string>> messages;
    ui::Control* anchor = nullptr;
};

class DeviceTreeTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        host = new TreeHost();
        ASSERT_TRUE(host->RegisterAndCreate(nullptr, L"TreeHost", ui::WS_CAPTION, 0));
        host->Resize(700, 1000);
        host->ShowWindow();
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this](void* arg) { renewed.push_back(*EventBus::ParamPointer<std::string>(arg)); };
        EventBus::GetInstance().Subscribe(AppEvent::RenewDevice, event);
    }
    void TearDown() override {
        EventBus::GetInstance().Unsubscribe(AppEvent::RenewDevice, this);
        DevicesTest::TearDown();
    }
    void Build() {
        BuildDeviceTreeRows(host->tree, UserData::GetInstance());
        driver->RunUntilIdle();
    }
    GroupItem* Group(std::int64_t id) { return dynamic_cast<GroupItem*>(host->FindControl(std::to_wstring(id))); }
    DeviceItem* Row(const char* code) { return dynamic_cast<DeviceItem*>(host->FindControl(Utf8ToWide(code))); }
    static std::wstring BoxPicture(GroupRow* row) {
        return row->checkbox()->GetStateImages().images[ui::kControlStateNormal].file;
    }
    static std::wstring Picture(ui::Control* row, const wchar_t* name) {
        return row->FindSubControl(name)->GetBkImage().file;
    }
    static ui::Label* Desc(ui::Control* row) { return dynamic_cast<ui::Label*>(row->FindSubControl(L"label_desc")); }
    // Device rows under a group, by instance code, in tree order.
    static std::vector<std::string> Children(GroupItem* group) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < group->GetChildNodeCount(); ++i)
            out.push_back(static_cast<DeviceItem*>(group->GetChildNode(i))->pad()->instanceCode);
        return out;
    }
    // A signed-in POST: the reply as compact JSON, or "failed".
    std::string Post(const std::string& path, const std::string& body) {
        auto result = std::make_shared<std::promise<std::string>>();
        std::future<std::string> reply = result->get_future();
        HttpClient::GetInstance().Request(
            service.api_base_url() + path, [result](const Json::Value& r) { result->set_value(CompactJson(r)); },
            "POST", body, kThreadNet,
            [result](bool ok) {
                if (!ok) result->set_value("failed");
            });
        EXPECT_TRUE(
            driver->RunUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             std::chrono::seconds(10)));
        return reply.get();
    }

    TreeHost* host = nullptr;
    std::vector<std::string> renewed;
};

struct RowCase {
    const char* name;
    std::int64_t expireSeconds;
    const char* vipCode;
    int isAuthorized;
    const char* colour;
    const wchar_t* badge;
    const wchar_t* flag;
};

TEST_F(DeviceTreeTest, RowsShowBadgeTimeLeftColourAndAuthorizationMark) {
    const RowCase cases[] = {
        {"r1", 259199, "VIP1", 0, "red", L"pay/VIP1_LOGO.png", L""},
        {"r2", 259200, "VIP4", 1, "black", L"pay/VIP4_LOGO.png", L"pad/authorized_me_flag_small.png"},
        {"r3", 0, "vip1", 2, "red", L"pay/VIP_CUSTOM_LOGO.png", L"pad/authorized_other_flag_small.png"},
        {"r4", -75, "", 3, "red", L"pay/VIP_CUSTOM_LOGO.png", L""},
        {"r5", 5000000000LL, "CUSTOM1", 0, "black", L"pay/VIP_CUSTOM_LOGO.png", L""},
    };
    UserData& data = UserData::GetInstance();
    data.orderedCodes.clear();
    data.padInfos.clear();
    data.groupOrder = {7};
    for (const RowCase& c : cases) {
        auto pad = std::make_shared<PadInfo>();
        pad->instanceCode = c.name;
        pad->instanceName = c.name[1] == '4' ? "" : std::string("手机") + c.name;
        pad->groupId = 7;
        pad->expireSeconds = c.expireSeconds;
        pad->vipCode = c.vipCode;
        pad->isAuthorized = c.isAuthorized;
        data.padInfos[c.name] = pad;
        data.orderedCodes.push_back(c.name);
    }
    Build();
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceItem* row = Row(c.name);
        ASSERT_NE(row, nullptr);
        const std::wstring left = FormatDuration(c.expireSeconds == 5000000000LL ? 2147483647 : c.expireSeconds);
        EXPECT_EQ(Desc(row)->GetText(), left);
        EXPECT_EQ(Desc(row)->GetStateTextColor(ui::kControlStateNormal), Utf8ToWide(c.colour));
        EXPECT_EQ(Picture(row, L"control_vip"), c.badge);
        EXPECT_EQ(Picture(row, L"control_authorize_flag"), c.flag);
        EXPECT_EQ(row->GetToolTipText(), Utf8ToWide(row->pad()->instanceName) + L"  " + left);
    }
    EXPECT_EQ(Desc(Row("r4"))->GetText().front(), L'-');  // a negative count keeps its sign

    // The same records on the activation tree: badge and colour alike, never a mark.
    auto group = std::make_shared<GroupInfo>();
    auto* vipGroup = new GroupVipItem(group);
    ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(vipGroup, GroupRow::kLayout));
    ASSERT_TRUE(host->tree->GetRootNode()->AddChildNode(vipGroup));
    vipGroup->InitItem();
    for (const RowCase& c : cases) {
        auto* row = new DeviceVipItem();
        ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(row, DeviceVipItem::kLayout));
        ASSERT_TRUE(vipGroup->AddChildNode(row));
        row->InitItem(data.padInfos[c.name]);
        EXPECT_EQ(Picture(row, L"control_vip"), c.badge);
        EXPECT_EQ(Desc(row)->GetStateTextColor(ui::kControlStateNormal), Utf8ToWide(c.colour));
        EXPECT_EQ(Picture(row, L"control_authorize_flag"), L"");
    }
}

TEST_F(DeviceTreeTest, GroupRowsCountTickedRowsAndExpiringPhones) {
    UserData& data = UserData::GetInstance();
    data.groups[101]->expanded = true;
    Tick({"CPH-DEV-0001"});
    Build();
    // Groups in the service's order; phones in list order under their group.
    ui::TreeNode* root = host->tree->GetRootNode();
    ASSERT_EQ(root->GetChildNodeCount(), 4u);
    EXPECT_EQ(Children(Group(101)),
              (std::vector<std::string>{"CPH-DEV-0001", "CPH-DEV-0002", "BD-DEV-0008", "HW-DEV-0010"}));
    EXPECT_TRUE(Group(101)->IsExpand());
    EXPECT_FALSE(Group(0)->IsExpand());

    struct Want {
        std::int64_t id;
        const wchar_t* title;
        const wchar_t* desc;
        const wchar_t* picture;
        bool checked;
    };
    auto check = [&](std::initializer_list<Want> wants) {
        for (const Want& w : wants) {
            SCOPED_TRACE(w.id);
            GroupItem* g = Group(w.id);
            EXPECT_EQ(g->title()->GetText(), w.title);
            EXPECT_EQ(Desc(g)->GetText(), w.desc);
            EXPECT_EQ(BoxPicture(g), w.picture);
            EXPECT_EQ(g->checkbox()->IsSelected(), w.checked);
        }
    };
    check({{101, L"游戏多开 (1/4)", L"即将过期 (1)", kPart, false},
           {102, L"测试机 (0/2)", L"", kNone, false},
           {0, L"默认分组 (0/4)", L"即将过期 (1)", kNone, false},
           {103, L"空分组 (0/0)", L"", kNone, false}});

    // All four ticked in the records: a refresh checks the box without a rebuild.
    Tick({"CPH-DEV-0002", "BD-DEV-0008", "HW-DEV-0010"});
    DeviceItem* kept = Row("CPH-DEV-0002");
    RefreshDeviceTreeRows(host->tree, data);
    EXPECT_EQ(Row("CPH-DEV-0002"), kept);
    EXPECT_TRUE(kept->checkbox()->IsSelected());
    check({{101, L"游戏多开 (4/4)", L"即将过期 (1)", kPart, true}});

    // A ticked phone that moved away in the records still ticks its old row's box, but no
    // longer counts in the title.
    Pad("HW-DEV-0010")->groupId = 0;
    RefreshDeviceTreeRows(host->tree, data);
    check({{101, L"游戏多开 (3/4)", L"即将过期 (1)", kPart, true}});
}

// A group named in a right-to-left script keeps the row's layout: the name starts at the
// title's left edge as any other name does, and its count follows it on the right.
TEST_F(DeviceTreeTest, AGroupNamedRightToLeftKeepsTheRowsLayout) {
    for (const char* name : {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"}) {
        SCOPED_TRACE(name);
        UserData::GetInstance().groups[102]->groupName = name;
        Build();
        ui::Label* title = Group(102)->title();
        ASSERT_NE(title, nullptr);
        ASSERT_EQ(title->GetText(), Utf8ToWide(name) + L" (0/2)");
        const ui::UiRect rc = title->GetPos();
        ASSERT_GT(rc.GetWidth(), 100);
        // The columns of the title that carry ink (darker than the row's background).
        auto inkColumns = [&](const ui::Bitmap& shot) {
            std::vector<bool> ink(static_cast<std::size_t>(rc.GetWidth()), false);
            for (int x = 0; x < rc.GetWidth(); ++x) {
                for (int y = static_cast<int>(rc.top); y < rc.bottom; ++y) {
                    const uint32_t p = shot.GetPixel(static_cast<int>(rc.left) + x, y);
                    if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160) ink[x] = true;
                }
            }
            return ink;
        };
        const std::vector<bool> whole = inkColumns(ui::RenderWindow(*host, 0xFFFFFFFF));
        title->SetText(Utf8ToWide(name));
        const std::vector<bool> alone = inkColumns(ui::RenderWindow(*host, 0xFFFFFFFF));
        const auto first = [](const std::vector<bool>& ink) {
            return static_cast<int>(std::find(ink.begin(), ink.end(), true) - ink.begin());
        };
        const auto last = [](const std::vector<bool>& ink) {
            return static_cast<int>(ink.rend() - std::find(ink.rbegin(), ink.rend(), true)) - 1;
        };
        ASSERT_LT(first(alone), static_cast<int>(alone.size()));
        // Left-aligned as the skin says, not pushed to the row's right end.
        EXPECT_LE(first(whole), 3);
        EXPECT_EQ(first(whole), first(alone));
        // The name alone and the whole title start alike; the count comes after the name.
        for (int x = 0; x < last(alone) - 1; ++x) EXPECT_EQ(whole[x], alone[x]) << "column " << x;
        EXPECT_GT(last(whole), last(alone) + 10);
        EXPECT_LT(last(whole), rc.GetWidth() / 2);
    }
}

TEST_F(DeviceTreeTest, TicksAndSelectionsReachTheHostAndTheGroupTitle) {
    Build();
    auto* fold = static_cast<ui::CheckBox*>(Group(101)->FindSubControl(L"chk_fold"));
    fold->Activate();  // unfolds the row and keeps that in the record
    EXPECT_TRUE(UserData::GetInstance().groups[101]->expanded);
    EXPECT_TRUE(Group(101)->IsExpand());
    driver->RunUntilIdle();

    // Ticking a phone row: the record, one recount and one tree refresh, the group's title.
    ASSERT_TRUE(driver->Click(host, L"CPH-DEV-0002"));  // the row: selection only
    EXPECT_TRUE(Pad("CPH-DEV-0002")->shown);
    EXPECT_FALSE(Pad("CPH-DEV-0002")->ticked);
    const int afterSelect = host->recounts;
    EXPECT_GE(afterSelect, 1);
    EXPECT_EQ(host->refreshes, 0);
    host->recounts = 0;
    DeviceItem* row = Row("CPH-DEV-0002");
    row->checkbox()->Activate();
    driver->RunUntilIdle();
    EXPECT_TRUE(Pad("CPH-DEV-0002")->ticked);
    EXPECT_EQ(host->recounts, 1);
    EXPECT_EQ(host->refreshes, 1);
    EXPECT_EQ(Group(101)->title()->GetText(), L"游戏多开 (1/4)");
    EXPECT_EQ(BoxPicture(Group(101)), kPart);

    // Select with alsoTick mirrors into both flags and, with notify, runs the tick handlers.
    host->recounts = host->refreshes = 0;
    Row("BD-DEV-0008")->Select(true, true, true);
    EXPECT_TRUE(Pad("BD-DEV-0008")->shown);
    EXPECT_TRUE(Pad("BD-DEV-0008")->ticked);
    EXPECT_TRUE(Row("BD-DEV-0008")->checkbox()->IsSelected());
    EXPECT_EQ(host->refreshes, 1);
    Row("HW-DEV-0010")->Select(true, false, true);  // silently
    EXPECT_TRUE(Pad("HW-DEV-0010")->ticked);
    EXPECT_EQ(host->refreshes, 1);
    Row("HW-DEV-0010")->SetEnabled(false);
    Row("HW-DEV-0010")->Select(false, true, true);  // a disabled row ignores it
    EXPECT_TRUE(Pad("HW-DEV-0010")->ticked);

    // The group's tick box ticks its whole group, and unticking empties it even after the
    // partly-ticked picture.
    Group(101)->checkbox()->Activate();
    driver->RunUntilIdle();
    EXPECT_EQ(Group(101)->title()->GetText(), L"游戏多开 (4/4)");
    for (const char* code : {"CPH-DEV-0001", "CPH-DEV-0002", "BD-DEV-0008", "HW-DEV-0010"}) {
        EXPECT_TRUE(Pad(code)->ticked) << code;
        EXPECT_TRUE(Row(code)->checkbox()->IsSelected()) << code;
    }
    EXPECT_TRUE(UserData::GetInstance().groups[101]->ticked);
    Group(101)->checkbox()->Activate();
    driver->RunUntilIdle();
    EXPECT_EQ(Group(101)->title()->GetText(), L"游戏多开 (0/4)");
    EXPECT_EQ(BoxPicture(Group(101)), kNone);
    EXPECT_FALSE(Pad("CPH-DEV-0001")->ticked);

    // Selecting a folded group shows all its phones.
    ASSERT_FALSE(Group(102)->IsExpand());
    host->recounts = 0;
    ASSERT_TRUE(driver->Click(host, L"102"));
    EXPECT_TRUE(Pad("CPH-DEV-0003")->shown);
    EXPECT_TRUE(Pad("HS-DEV-0006")->shown);
    EXPECT_TRUE(UserData::GetInstance().groups[102]->selected);
    EXPECT_GE(host->recounts, 1);
    fold->Activate();
    EXPECT_FALSE(UserData::GetInstance().groups[101]->expanded);
    EXPECT_FALSE(Group(101)->IsExpand());
}

TEST_F(DeviceTreeTest, PackageGroupsShowNoneSomeOrAllTicked) {
    // A plain window, no device-list host: the activation tree works anywhere.
    UserData& data = UserData::GetInstance();
    for (const char* code : {"CPH-DEV-0001", "BD-DEV-0005", "HS-DEV-0009"}) {
        Pad(code)->vipCode = "VIP1";
        Pad(code)->deviceVersionCode = "V12";
    }
    auto package = std::make_shared<GroupInfo>();
    package->id = 3001;
    package->groupName = "畅玩型";
    package->vipCode = "VIP1";
    package->deviceVersionCode = "V12";
    auto* group = new GroupVipItem(package);
    ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(group, GroupRow::kLayout));
    ASSERT_TRUE(host->tree->GetRootNode()->AddChildNode(group));
    group->InitItem();
    for (const char* code : {"CPH-DEV-0001", "BD-DEV-0005"}) {  // the third phone has no row
        auto* row = new DeviceVipItem();
        ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(row, DeviceVipItem::kLayout));
        ASSERT_TRUE(group->AddChildNode(row));
        row->InitItem(data.padInfos[code]);
        row->SetName(Utf8ToWide(code));
    }
    auto* rowA = static_cast<DeviceVipItem*>(group->GetChildNode(0));
    auto* rowB = static_cast<DeviceVipItem*>(group->GetChildNode(1));
    EXPECT_TRUE(rowA->GetSelectedLook().colors[ui::kControlStateNormal].empty());

    rowA->checkbox()->Activate();
    EXPECT_TRUE(Pad("CPH-DEV-0001")->activeTicked);
    EXPECT_EQ(group->title()->GetText(), L"畅玩型 (1/2)");
    EXPECT_EQ(BoxPicture(group), kPart);
    EXPECT_FALSE(group->checkbox()->IsSelected());
    rowB->checkbox()->Activate();
    EXPECT_EQ(group->title()->GetText(), L"畅玩型 (2/2)");
    EXPECT_TRUE(group->checkbox()->IsSelected());
    EXPECT_FALSE(Pad("HS-DEV-0009")->activeTicked);  // the group's own tick-all did not run
    EXPECT_FALSE(Pad("CPH-DEV-0001")->ticked);       // the main tree's ticks are untouched

    group->checkbox()->Activate();  // untick the whole package
    EXPECT_EQ(group->title()->GetText(), L"畅玩型 (0/2)");
    EXPECT_EQ(BoxPicture(group), kNone);
    EXPECT_FALSE(rowA->checkbox()->IsSelected());
    group->checkbox()->Activate();  // tick it: every phone of the package, rows or not
    EXPECT_EQ(group->title()->GetText(), L"畅玩型 (3/2)");
    EXPECT_TRUE(Pad("HS-DEV-0009")->activeTicked);
    EXPECT_TRUE(rowB->checkbox()->IsSelected());

    rowA->Select(true, false, false);
    EXPECT_TRUE(Pad("CPH-DEV-0001")->activeSelected);
    EXPECT_FALSE(Pad("CPH-DEV-0001")->shown);
}

TEST_F(DeviceTreeTest, PhoneMenuSendsItsMessagesAndRenewals) {
    Build();
    Group(101)->SetExpanded(true);
    Group(0)->SetExpanded(true);
    driver->RunUntilIdle();

    ASSERT_TRUE(driver->RightClick(host, L"BD-DEV-0008"));
    ASSERT_NE(driver->OpenMenu(), nullptr);
    EXPECT_EQ(driver->Text(driver->OpenMenu(), L"label_vmid"), L"复制设备号[BD-DEV-0008]");
    // Nothing ticked: the batch entry is greyed out and does nothing.
    EXPECT_FALSE(driver->IsEnabled(driver->OpenMenu(), L"menu_batch_rename"));
    EXPECT_FALSE(driver->IsEnabled(driver->OpenMenu(), L"label_batch_rename"));
    driver->ChooseMenuItem(L"menu_batch_rename");
    EXPECT_TRUE(host->messages.empty());
    // A phone renewed only with activation codes says so instead of renewing.
    if (driver->OpenMenu()) driver->DismissMenu();
    ASSERT_TRUE(driver->RightClick(host, L"BD-DEV-0008"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_pay"));
    EXPECT_EQ(TakeBox(), (std::pair<std::wstring, std::wstring>{L"该云手机请用激活码续费", L"系统提示"}));
    EXPECT_TRUE(renewed.empty());

    ASSERT_TRUE(driver->RightClick(host, L"HW-DEV-0007"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_pay"));
    EXPECT_EQ(renewed, (std::vector<std::string>{"HW-DEV-0007"}));
    ASSERT_TRUE(driver->RightClick(host, L"HW-DEV-0007"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_copy"));
    Tick({"CPH-DEV-0001"});
    ASSERT_TRUE(driver->RightClick(host, L"HW-DEV-0007"));
    EXPECT_TRUE(driver->IsEnabled(driver->OpenMenu(), L"menu_batch_rename"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_batch_rename"));
    EXPECT_EQ(host->messages,
              (std::vector<std::pair<ui::UINT, std::string>>{{WM_MAIN_COPY_IDS, "HW-DEV-0007"}, {WM_MAIN_RENAME, ""}}));

    // Rename opens the window for this phone; a second choice only brings it forward.
    ASSERT_TRUE(driver->RightClick(host, L"HW-DEV-0007"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_rename"));
    ui::Window* rename = driver->FindWindow(L"RenameForm", L"RenameForm");
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(driver->Text(rename, L"edit_rename"), L"云手机7");
    ASSERT_TRUE(driver->RightClick(host, L"CPH-DEV-0001"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_rename"));
    EXPECT_EQ(driver->FindWindow(L"RenameForm", L"RenameForm"), rename);
    EXPECT_EQ(driver->Text(rename, L"edit_rename"), L"云手机7");
}

TEST_F(DeviceTreeTest, TheGroupListBesideTheMenuClosesWithItOrWhenThePointerLeaves) {
    Build();
    Group(101)->SetExpanded(true);
    driver->RunUntilIdle();
    auto groupList = [] { return ui::FindWindow(L"MenuWnd", L"MenuWnd"); };

    ASSERT_TRUE(driver->RightClick(host, L"CPH-DEV-0002"));
    nim_comp::CMenuWnd* menu = driver->OpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(driver->Hover(menu, L"menu_group"));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], (std::pair<ui::UINT, std::string>{WM_MAIN_GROUP_MENU, "CPH-DEV-0002"}));
    EXPECT_EQ(host->anchor, menu->FindControl(L"menu_group"));
    ASSERT_NE(groupList(), nullptr);

    // Leaving the entry towards the list keeps it; leaving elsewhere closes it.
    ui::Window* list = ui::WindowFromHandle(groupList());
    ui::Screen::SetCursorPos({list->GetWindowRect().left + 5, list->GetWindowRect().top + 5});
    menu->FindControl(L"menu_group")->SendEvent(ui::kEventMouseLeave);
    driver->RunUntilIdle();
    EXPECT_NE(groupList(), nullptr);
    // Onto another entry: the list closes after the menu delay, not at once.
    ASSERT_TRUE(driver->Hover(menu, L"menu_copy"));
    EXPECT_NE(groupList(), nullptr);
    driver->Advance(std::chrono::milliseconds(kGroupListCloseDelayMs));
    driver->RunUntilIdle();
    EXPECT_EQ(groupList(), nullptr);

    // Closing the menu takes an open list with it.
    ASSERT_TRUE(driver->Hover(menu, L"menu_group"));
    ASSERT_NE(groupList(), nullptr);
    list = ui::WindowFromHandle(groupList());
    ui::Screen::SetCursorPos({list->GetWindowRect().left + 5, list->GetWindowRect().top + 5});
    driver->PressKey(menu, ui::VK_ESCAPE);
    driver->RunUntilIdle();
    EXPECT_EQ(groupList(), nullptr);
    EXPECT_EQ(driver->OpenMenu(), nullptr);
}
TEST_F(DeviceTreeTest, APhoneMovedAtTheServiceIsListedUnderItsNewGroupAfterARebuild) {
    Build();
    ASSERT_EQ(Children(Group(101)).size(), 4u);
    ASSERT_NE(Post("/app/group/move/instance", R"({"id":103,"deviceIds":[50002]})"), "failed");
    Reload();
    Build();
    EXPECT_EQ(Children(Group(101)), (std::vector<std::string>{"CPH-DEV-0001", "BD-DEV-0008", "HW-DEV-0010"}));
    EXPECT_EQ(Children(Group(103)), (std::vector<std::string>{"CPH-DEV-0002"}));
    EXPECT_EQ(Group(103)->title()->GetText(), L"空分组 (0/1)");
    EXPECT_EQ(Desc(Group(103))->GetText(), L"即将过期 (1)");
}

TEST_F(DeviceTreeTest, DeletingAGroupAnnouncesTheChangeEvenWhenARebuildTookItsRow) {
    Build();
    // The default group has no menu.
    ASSERT_TRUE(driver->RightClick(host, L"0"));
    EXPECT_EQ(driver->OpenMenu(), nullptr);

    // A refused delete: the error path only, no reload, nothing changes.
    service.InjectFailure("/app/group/delete", devservice::Failure::ServiceCode(500, "删除失败"));
    ASSERT_TRUE(driver->RightClick(host, L"102"));
    EXPECT_EQ(driver->MenuItems(), (std::vector<std::wstring>{L"menu_del", L"menu_group"}));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_del"));
    DrainNet();
    EXPECT_EQ(raised[static_cast<int>(AppEvent::GroupsChanged)], 0);
    EXPECT_EQ(raised[static_cast<int>(AppEvent::ErrorMessage)], 1);

    // At once, no question asked, even when a refresh rebuilt the tree while the menu was
    // open; the tree is rebuilt again before the answer comes.
    ASSERT_TRUE(driver->RightClick(host, L"102"));
    Build();
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_del"));
    EXPECT_TRUE(OpenBoxes().empty());
    Build();
    DrainNet();
    EXPECT_EQ(raised[static_cast<int>(AppEvent::GroupsChanged)], 1);
    EXPECT_EQ(Bodies("/app/group/delete").back(), J(R"({"ids":[102]})"));
    Reload();
    Build();
    EXPECT_EQ(Group(102), nullptr);
    EXPECT_EQ(Pad("CPH-DEV-0003")->groupId, 0);

    // Renaming opens the group window over the tree's window.
    ASSERT_TRUE(driver->RightClick(host, L"101"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_group"));
    ui::Window* rename = driver->FindWindow(L"GroupForm", L"GroupForm");
    ASSERT_NE(rename, nullptr);
    EXPECT_FALSE(host->IsWindowEnabled());
}

}  // namespace

namespace {

TEST_F(DeviceTreeTest, TheGroupListStaysOpenWhenThePointerLeavesTheMenuForIt) {
    Build();
    Group(101)->SetExpanded(true);
    driver->RunUntilIdle();
    auto groupList = [] { return ui::FindWindow(L"MenuWnd", L"MenuWnd"); };
    ASSERT_TRUE(driver->RightClick(host, L"CPH-DEV-0002"));
    nim_comp::CMenuWnd* menu = driver->OpenMenu();
    ASSERT_NE(menu, nullptr);
    const ui::UiRect entry = menu->FindControl(L"menu_group")->GetPos();
    driver->MovePointer(menu->ClientToScreen({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2}));
    ASSERT_NE(groupList(), nullptr);
    // The window system's leave says where the pointer went: into the list.
    const ui::UiRect list = ui::WindowFromHandle(groupList())->GetWindowRect();
    driver->MovePointer({list.left + 5, list.top + 5});
    EXPECT_NE(groupList(), nullptr) << "the list closed as the pointer went into it";
}

}  // namespace
