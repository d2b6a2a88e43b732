#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ui/comp/window_ex.h"
#include "ui/testing/test_driver.h"
#include "ui/ui.h"

namespace ui_ext_test {

// Registers and creates `form` under `id` as a captioned top-level window owned by `owner`,
// centres and shows it; deletes it and answers null when creation was refused.
template <class Form>
Form* ShowNewForm(Form* form, const std::wstring& id, ui::HWND owner = nullptr) {
    if (!form->RegisterAndCreate(owner, id, ui::WS_CAPTION | ui::WS_SYSMENU, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow();
    return form;
}

// A form on a layout of the client's own skin, with hooks for the tests.
class ResForm : public nim_comp::WindowEx {
public:
    explicit ResForm(std::wstring id, std::wstring folder = L"msgbox", std::wstring file = L"msgbox.xml")
        : id_(std::move(id)), folder_(std::move(folder)), file_(std::move(file)) {}

    std::wstring GetWindowClassName() const override { return L"ResForm"; }
    std::wstring RegistryId() const override { return id_; }
    std::wstring GetSkinFolder() override { return folder_; }
    std::wstring GetSkinFile() override { return file_; }
    void EscapePressed(bool& handled) override { handled = keeps_escape; }

    // Creates and shows a new form; null when creation was refused.
    static ResForm* Open(const std::wstring& id, ui::HWND owner = nullptr) { return ShowNewForm(new ResForm(id), id, owner); }

    bool keeps_escape = false;

private:
    std::wstring id_, folder_, file_;
};

// The toolkit started on the client's skin (res/) in Chinese, and a driver on this thread:
// the fixture of every test of a window on the client's own layouts.
class ResSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::BindUiThread();
        ui::RunPendingUiTasks();
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(std::filesystem::path(SKYLET_RES_DIR).wstring(), {}, L"themes\\default", L"lang\\zh_CN"));
        driver = std::make_unique<ui::TestDriver>();
    }
    void TearDown() override {
        driver.reset();
        ui::RunPendingUiTasks();
        ui::GlobalManager::Instance().Shutdown();
    }
    // True while the handle names a live window.
    static bool Alive(ui::HWND hwnd) { return ui::IsWindow(hwnd); }

    std::unique_ptr<ui::TestDriver> driver;
};

}  // namespace ui_ext_test
