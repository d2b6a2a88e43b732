#include "window_test_env.h"

namespace {

using ui_test::TestForm;

class MenuTest : public ui_test::WindowTest {
protected:
    nim_comp::CMenuWnd* Menu(ui::UiPoint at, ui::HWND parent = nullptr, bool no_focus = false) {
        auto* menu = new nim_comp::CMenuWnd(parent);
        if (!menu->Init(L"test_menu.xml", L"menu", at, nim_comp::CMenuWnd::RIGHT_BOTTOM, no_focus)) return nullptr;
        return menu;
    }
};

TEST_F(MenuTest, ItemsAreFoundByNameAndAClickRunsTheHandlerAndCloses) {
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    nim_comp::CMenuWnd* menu = Menu({300, 200}, main->GetHWND());
    ASSERT_NE(menu, nullptr);
    auto* label = dynamic_cast<ui::Label*>(menu->FindControl(L"label_vmid"));
    ASSERT_NE(label, nullptr);
    label->SetText(L"复制设备号[VM001]");
    std::vector<std::wstring> chosen;
    for (const wchar_t* name : {L"menu_copy", L"menu_rename"}) {
        menu->FindControl(name)->AttachSelect([&chosen, name](ui::EventArgs*) {
            chosen.push_back(name);
            return true;
        });
    }
    EXPECT_EQ(driver->OpenMenu(), nullptr);  // not shown yet
    menu->Show();
    ASSERT_EQ(driver->OpenMenu(), menu);
    EXPECT_EQ(menu->GetWindowClassName(), L"MenuWnd");
    EXPECT_EQ(ui::GetActiveWindow(), menu->GetHWND());
    // Opens at the point, sized by its content (180 x three visible rows of 30).
    EXPECT_EQ(menu->GetWindowRect(), ui::UiRect(300, 200, 480, 290));
    EXPECT_EQ(driver->MenuItems(), (std::vector<std::wstring>{L"menu_copy", L"menu_rename", L"menu_group"}));
    EXPECT_EQ(driver->Text(menu, L"label_vmid"), L"复制设备号[VM001]");

    const ui::HWND h = menu->GetHWND();
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_rename"));
    EXPECT_EQ(chosen, (std::vector<std::wstring>{L"menu_rename"}));
    EXPECT_FALSE(ui::IsWindow(h));
    EXPECT_EQ(ui::GetActiveWindow(), main->GetHWND());
}

TEST_F(MenuTest, EscAndFocusLossDismissTheMenu) {
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    nim_comp::CMenuWnd* menu = Menu({10, 10}, main->GetHWND());
    menu->Show();
    ASSERT_TRUE(driver->DismissMenu());
    EXPECT_EQ(driver->OpenMenu(), nullptr);

    TestForm* other = TestForm::Open(L"PadForm", L"AC001");
    menu = Menu({10, 10}, main->GetHWND());
    menu->Show();
    // A click in another window takes the focus from the menu.
    ASSERT_TRUE(driver->Click(other, L"btn_child"));
    EXPECT_EQ(driver->OpenMenu(), nullptr);
}

TEST_F(MenuTest, ASubMenuShownWithoutFocusKeepsItsParentOpen) {
    nim_comp::CMenuWnd* menu = Menu({10, 10});
    menu->Show();
    nim_comp::CMenuWnd* sub = Menu({200, 100}, nullptr, true);
    sub->SetWindowText(L"MenuWnd");
    int moved = 0;
    sub->FindControl(L"menu_group")->AttachEvent(ui::kEventMouseButtonDown, [&](ui::EventArgs*) {
        return ++moved, true;
    });
    sub->Show();
    EXPECT_EQ(ui::GetActiveWindow(), menu->GetHWND());
    EXPECT_EQ(ui::FindWindow(L"MenuWnd", L"MenuWnd"), sub->GetHWND());
    ASSERT_TRUE(driver->Click(sub, L"menu_group"));
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(ui::IsWindow(menu->GetHWND()));
    EXPECT_FALSE(ui::IsWindow(ui::FindWindow(L"MenuWnd", L"MenuWnd")));
}

TEST_F(MenuTest, MenusStayInsideTheWorkArea) {
    // Near the bottom right corner of the 1920 x 1040 work area: opens upward and is
    // moved left to fit.
    nim_comp::CMenuWnd* menu = Menu({1900, 1000});
    menu->Show();
    EXPECT_EQ(menu->GetWindowRect(), ui::UiRect(1920 - 180, 1000 - 90, 1920, 1000));
    menu->DestroyWindow();
    // A second monitor left of the primary one.
    ui::Screen::SetMonitors({{ui::UiRect(0, 0, 1920, 1080), ui::UiRect(0, 0, 1920, 1040)},
                             {ui::UiRect(-1280, 0, 0, 720), ui::UiRect(-1280, 0, 0, 700)}});
    menu = Menu({-100, 690});
    menu->Show();
    EXPECT_EQ(menu->GetWindowRect(), ui::UiRect(-180, 600, 0, 690));
}

}  // namespace

namespace {

TEST_F(MenuTest, AnEntryWhoseTextOutgrowsItsWidthWidensTheMenu) {
    auto open = [](const std::wstring& text) {
        auto* menu = new nim_comp::CMenuWnd(nullptr);
        EXPECT_TRUE(menu->Init(L"fixed_menu.xml", L"menu", {100, 100}));
        dynamic_cast<ui::Label*>(menu->FindControl(L"label_vmid"))->SetText(text);
        menu->Show();
        return menu;
    };
    // Texts that fit keep the skin's width.
    nim_comp::CMenuWnd* menu = open(L"复制设备号");
    EXPECT_EQ(menu->GetWindowRect().GetWidth(), 180);
    menu->DestroyWindow();

    // A long one: every entry as wide as it needs (its text and margins), the window too.
    menu = open(L"复制设备号[云手机云手机云手机云手机云手机]");
    driver->RunUntilIdle();
    auto* label = dynamic_cast<ui::Label*>(menu->FindControl(L"label_vmid"));
    const double need = label->EstimateContent({1e6, 1e6}).cx + 24;
    ASSERT_GT(need, 180);
    EXPECT_GE(menu->FindControl(L"menu_copy")->GetPos().GetWidth(), need);
    EXPECT_EQ(menu->FindControl(L"menu_group")->GetPos().GetWidth(),
              menu->FindControl(L"menu_copy")->GetPos().GetWidth());
    EXPECT_GE(label->GetPos().GetWidth(), need - 24) << "the label is not cut";
    EXPECT_GE(menu->GetWindowRect().GetWidth(), need);
}

}  // namespace
