#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "ui/comp/window_ex.h"
#include "ui/render/bitmap.h"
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

// Where something stands out inside `rc` from the control's own background, the pixel just
// inside its top left corner: its words. `skipX` columns at its left and right and `skipY` rows
// at its top and bottom are left out (its frame). An empty control answers left > right and
// top > bottom.
struct InkExtent {
    int left, top, right, bottom;
};
inline InkExtent FindInk(const ui::Bitmap& shot, const ui::UiRect& rc, int skipX, int skipY) {
    const int top = static_cast<int>(rc.top), bottom = static_cast<int>(rc.bottom);
    const int left = static_cast<int>(rc.left), right = static_cast<int>(rc.right);
    const std::uint32_t ground = shot.GetPixel(left + 1, top + 1);
    InkExtent ink{right, bottom, left - 1, top - 1};
    for (int y = top + skipY; y < bottom - skipY; ++y) {
        for (int x = left + skipX; x < right - skipX; ++x) {
            const std::uint32_t p = shot.GetPixel(x, y);
            int d = 0;
            for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((p >> s) & 0xFF) - int((ground >> s) & 0xFF)));
            if (d > 80) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// The first and last columns of the words inside `rc` (a 1-pixel frame left out, and `rows`
// rows at its top and bottom). An empty control answers first > last.
inline std::pair<int, int> InkColumns(const ui::Bitmap& shot, const ui::UiRect& rc, int rows = 1) {
    const InkExtent ink = FindInk(shot, rc, 1, rows);
    return {ink.left, ink.right};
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
