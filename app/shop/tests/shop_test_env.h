#pragma once

#include "devices/tests/devices_test_env.h"

#include "core/store/user_settings.h"
#include "devices/renew_list_item.h"
#include "shop/price.h"
#include "shop/shop_pages.h"
#include "ui/comp/window_ex.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"
#include "ui/control/tab_box.h"
#include "ui/control/tree_view.h"
#include "ui/core/window_builder.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/http_image.h"

namespace shop_test {

// A window laid out like the main window's content: the tab box of its four pages (the
// device page with its own tab box, then the purchase area, the activation-code page and
// the redemption box built from their real skins) and the main tab options.
class ShopHostWindow : public nim_comp::WindowEx {
public:
    std::wstring GetWindowClassName() const override { return L"ShopHostWindow"; }
    std::wstring RegistryId() const override { return L"ShopHostWindow"; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"rename_form.xml"; }
    void InitWindow() override {
        ui::Box* root = GetRoot();
        root->RemoveAll();
        auto* column = new ui::VBox();
        root->Add(column);
        auto* options = new ui::HBox();
        options->ApplyAttribute(L"height", L"30");
        column->Add(options);
        for (const wchar_t* name : {L"option_device", L"option_pay", L"option_active", L"option_redemption_code"}) {
            auto* option = new ui::Option();
            option->SetName(name);
            option->SetGroup(L"main_tab");
            option->ApplyAttribute(L"width", L"80");
            options->Add(option);
        }
        auto* tabs = new ui::TabBox();
        tabs->SetName(L"tabbox_main");
        column->Add(tabs);
        auto* device = new ui::TabBox();
        device->SetName(L"tabbox_sub_device");
        device->Add(new ui::Box());
        device->Add(new ui::Box());
        tabs->Add(device);
        for (const wchar_t* page :
             {L"formDeck/page_shop.xml", L"formDeck/page_active_code.xml", L"formDeck/page_redemption.xml"}) {
            auto* box = new ui::VBox();
            ui::GlobalManager::Instance().FillBox(box, page);
            tabs->Add(box);
        }
    }
};

// A minimal activation-tree package row: its title and tick box.
class TestPackageRow : public ui::TreeNode {
public:
    TestPackageRow() {
        auto* title = new ui::Label();
        title->SetName(L"label_title");
        Add(title);
        auto* check = new ui::CheckBox();
        check->SetName(L"checkbox_select");
        Add(check);
    }
};

// A minimal activation-tree phone row: selecting it ticks the phone.
class TestPhoneRow : public ui::TreeNode {
public:
    explicit TestPhoneRow(std::shared_ptr<PadInfo> pad) : pad_(std::move(pad)) {}
    // Shows the phone's tick as the row's selection once the row is in the tree.
    void SetWindow(ui::Window* window, ui::Box* parent, bool init = true) override {
        ui::TreeNode::SetWindow(window, parent, init);
        if (window && !shown_) {
            shown_ = true;
            ui::TreeNode::ApplySelection(pad_->activeTicked, false, false);
        }
    }
    void ApplySelection(bool select, bool raise, bool byList) override {
        pad_->activeTicked = select;
        ui::TreeNode::ApplySelection(select, raise, byList);
    }

private:
    std::shared_ptr<PadInfo> pad_;
    bool shown_ = false;
};

// The devices fixture (service, signed-in demo account, skin, driver, threads) plus the
// host window with the shop pages bound, and a record of what the pages asked the host.
class ShopTest : public devices_test::DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        ui::RegisterClientControls();
        ui::WindowBuilder::RegisterControl(L"HttpImage", [] { return new ui::HttpImage; });
        host = new ShopHostWindow();
        ASSERT_TRUE(host->RegisterAndCreate(nullptr, L"ShopHostWindow", ui::WS_CAPTION, 0));
        host->Resize(1280, 900);
        host->ShowWindow();
        ShopHost hooks;
        hooks.showLoading = [this](bool show) { loading.push_back(show); };
        hooks.requestPhoneList = [this] { ++phoneListRequests; };
        hooks.showGroupBuying = [this](ui::WPARAM w, ui::LPARAM l) {
            groupBuying.emplace_back(w, l);
            pages->OnGroupBuyingShown(w);
        };
        hooks.sortTarget = [this] { return sortTarget; };
        hooks.setSortTarget = [this](int target) { sortTarget = target; };
        hooks.sortPhones = [this](int mode) { sorts.push_back(mode); };
        hooks.showSortMenu = [this](std::function<void(int)> chosen) { sortChosen = std::move(chosen); };
        hooks.makePackageRow = [](const std::shared_ptr<GroupInfo>&) { return new TestPackageRow(); };
        hooks.makePhoneRow = [](const std::shared_ptr<PadInfo>& pad) { return new TestPhoneRow(pad); };
        pages = std::make_unique<ShopPages>(host, std::move(hooks));
        pages->SetUrlOpener(opener);
        pages->Init();
        driver->RunUntilIdle();
        FullReductionActive = false;
        GroupBuyingActive = false;
        UserSettings::GetInstance().sortActiveTree = 3;
    }
    void TearDown() override {
        DrainNet();
        pages.reset();
        FullReductionActive = false;
        GroupBuyingActive = false;
        DevicesTest::TearDown();
    }

    // Runs until the requests that answers start have been answered too (chains such as
    // the game list, then the catalogue).
    void Settle() {
        // A request that an answer's UI step sends is queued behind the drain's marker, so
        // the count must hold over two drains.
        int stable = 0;
        std::size_t seen = service.requests().size();
        while (stable < 2) {
            DrainNet();
            const std::size_t now = service.requests().size();
            stable = now == seen ? stable + 1 : 0;
            seen = now;
        }
    }

    // Clicks a control of the pages and waits for the requests it starts.
    void Click(const wchar_t* name) {
        ASSERT_TRUE(driver->Click(host, name)) << WideToUtf8(name);
        Settle();
    }

    ui::Control* C(const wchar_t* name) const { return driver->Find(host, name); }
    std::wstring Text(const wchar_t* name) const { return driver->Text(host, name); }
    int Page(const wchar_t* tabbox) const { return dynamic_cast<ui::TabBox*>(C(tabbox))->GetCurSel(); }
    ui::Box* BoxOf(const wchar_t* name) const { return dynamic_cast<ui::Box*>(C(name)); }
    // The visible children of a box.
    std::size_t Shown(const wchar_t* name) const {
        std::size_t n = 0;
        ui::Box* box = BoxOf(name);
        for (std::size_t i = 0; box && i < box->GetCount(); ++i) n += box->GetItemAt(i)->IsVisible() ? 1 : 0;
        return n;
    }
    // A text of a child control of the box's i-th item.
    std::wstring ItemText(const wchar_t* box, std::size_t i, const wchar_t* name) const {
        ui::Control* item = BoxOf(box)->GetItemAt(i);
        auto* inner = dynamic_cast<ui::Box*>(item);
        auto* label = inner ? dynamic_cast<ui::Label*>(inner->FindSubControl(name)) : nullptr;
        return label ? label->GetText() : std::wstring(L"<none>");
    }

    ShopHostWindow* host = nullptr;
    std::unique_ptr<ShopPages> pages;
    std::vector<bool> loading;
    int phoneListRequests = 0;
    std::vector<std::pair<ui::WPARAM, ui::LPARAM>> groupBuying;
    int sortTarget = 0;
    std::vector<int> sorts;
    std::function<void(int)> sortChosen;
};

}  // namespace shop_test
