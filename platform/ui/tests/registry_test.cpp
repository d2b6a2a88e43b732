#include "window_test_env.h"

namespace {

using ui_test::TestForm;

class RegistryTest : public ui_test::WindowTest {
protected:
    // Find-or-create as the application does it: an open window is activated instead.
    TestForm* ShowSingleton(const std::wstring& cls, const std::wstring& id) {
        if (auto* open = nim_comp::WindowsManager::GetInstance()->GetWindow(cls, id)) {
            open->ActivateWindow();
            return static_cast<TestForm*>(open);
        }
        return TestForm::Open(cls, id);
    }
};

TEST_F(RegistryTest, FindOrCreateActivatesTheOpenWindow) {
    TestForm* login = ShowSingleton(L"LoginForm", L"LoginForm");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(driver->FindWindow(L"LoginForm"), login);
    TestForm* other = ShowSingleton(L"MainForm", L"MainForm");
    other->Minimize();
    login->Minimize();
    EXPECT_TRUE(login->IsIconic());

    TestForm* again = ShowSingleton(L"LoginForm", L"LoginForm");
    EXPECT_EQ(again, login);
    EXPECT_EQ(login->init_count, 1);
    EXPECT_FALSE(login->IsIconic());
    EXPECT_TRUE(login->IsWindowVisible());
    EXPECT_EQ(ui::GetActiveWindow(), login->GetHWND());
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(L"LoginForm").size(), 1u);

    // Per-instance ids: one window per id, listed by class.
    ShowSingleton(L"PadForm", L"AC001");
    ShowSingleton(L"PadForm", L"AC002");
    ShowSingleton(L"PadForm", L"AC001");
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(L"PadForm").size(), 2u);
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetAllWindows().size(), 4u);

    const ui::HWND h = login->GetHWND();
    login->Close(1);
    driver->RunUntilIdle();
    EXPECT_FALSE(ui::IsWindow(h));
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindow(L"LoginForm", L"LoginForm"), nullptr);
}

TEST_F(RegistryTest, AnEntryIsRemovedOnlyWhileItStillNamesTheDestroyedWindow) {
    auto* first = new TestForm(L"RenameForm", L"RenameForm");
    ASSERT_TRUE(first->RegisterAndCreate(nullptr, L"", 0, 0));
    // A second window under the same key replaces the entry...
    auto* second = new TestForm(L"RenameForm", L"RenameForm");
    ASSERT_TRUE(second->RegisterAndCreate(nullptr, L"", 0, 0));
    auto* registry = nim_comp::WindowsManager::GetInstance();
    EXPECT_EQ(registry->GetWindow(L"RenameForm", L"RenameForm"), second);
    // ...and the first one's destruction leaves the second listed.
    first->DestroyWindow();
    EXPECT_EQ(registry->GetWindow(L"RenameForm", L"RenameForm"), second);
    second->DestroyWindow();
    EXPECT_EQ(registry->GetWindow(L"RenameForm", L"RenameForm"), nullptr);
    EXPECT_TRUE(registry->GetAllWindows().empty());
}

TEST_F(RegistryTest, CloseAllDestroysTheChosenWindowLastAndRefusesNewWindows) {
    std::vector<std::wstring> log;
    TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
    TestForm* pad1 = TestForm::Open(L"PadForm", L"AC001");
    TestForm* pad2 = TestForm::Open(L"PadForm", L"AC002");
    TestForm* owned = TestForm::Open(L"UploadForm", L"UploadForm", pad1->GetHWND());
    for (TestForm* f : {main, pad1, pad2, owned}) f->destroyed_log = &log;
    // A window that tries to open another while everything closes gets nothing.
    ui::HWND refused = reinterpret_cast<ui::HWND>(1);
    struct Opener : ui::IUIMessageFilter {
        ui::HWND* out;
        ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM, ui::LPARAM, bool&) override {
            if (msg == ui::WM_DESTROY) {
                TestForm* f = TestForm::Open(L"LoginForm", L"LoginForm");
                *out = f ? f->GetHWND() : nullptr;
            }
            return 0;
        }
    } opener;
    opener.out = &refused;
    pad2->AddMessageFilter(&opener);

    nim_comp::WindowsManager::GetInstance()->DestroyAllWindows(main);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back(), L"MainForm/MainForm");
    EXPECT_EQ(refused, nullptr);
    EXPECT_TRUE(nim_comp::WindowsManager::GetInstance()->GetAllWindows().empty());
    EXPECT_TRUE(ui::GetAllWindows().empty());
    EXPECT_EQ(TestForm::Open(L"LoginForm", L"LoginForm"), nullptr);
}

}  // namespace
