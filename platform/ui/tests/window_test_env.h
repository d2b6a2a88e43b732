#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/testing/test_driver.h"
#include "ui_test_env.h"

namespace ui_test {

// A form of the test skin with a chosen class name and id; hooks for the tests.
class TestForm : public nim_comp::WindowEx {
public:
    TestForm(std::wstring class_name, std::wstring id, std::wstring file = L"input_form.xml")
        : class_(std::move(class_name)), id_(std::move(id)), file_(std::move(file)) {}

    std::wstring GetWindowClassName() const override { return class_; }
    std::wstring RegistryId() const override { return id_; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return file_; }
    void InitWindow() override {
        ++init_count;
        if (on_init) on_init(this);
    }
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, bool& handled) override {
        if (keep_open) {
            handled = true;
            return 0;
        }
        return nim_comp::WindowEx::OnClose(msg, w, l, handled);
    }
    void OnFinalMessage(ui::HWND hwnd) override {
        if (destroyed_log) destroyed_log->push_back(class_ + L"/" + id_);
        nim_comp::WindowEx::OnFinalMessage(hwnd);
    }

    // Creates and shows a new form; null when creation was refused.
    static TestForm* Open(const std::wstring& class_name, const std::wstring& id, ui::HWND owner = nullptr,
                          std::function<void(TestForm*)> on_init = {}) {
        auto* form = new TestForm(class_name, id);
        form->on_init = std::move(on_init);
        if (!form->RegisterAndCreate(owner, class_name, ui::WS_CAPTION | ui::WS_SYSMENU, 0)) {
            delete form;
            return nullptr;
        }
        form->CenterWindow();
        form->ShowWindow();
        return form;
    }

    std::function<void(TestForm*)> on_init;
    std::vector<std::wstring>* destroyed_log = nullptr;
    bool keep_open = false;
    int init_count = 0;

private:
    std::wstring class_, id_, file_;
};

// The skin started from the folder and a driver on this thread.
class WindowTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        StartFromFolder();
        driver = std::make_unique<ui::TestDriver>();
    }
    void TearDown() override {
        driver.reset();
        SkinTest::TearDown();
    }
    std::unique_ptr<ui::TestDriver> driver;
};

}  // namespace ui_test
