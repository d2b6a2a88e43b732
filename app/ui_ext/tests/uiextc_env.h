#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "ui/core/box.h"
#include "ui/core/window_builder.h"
#include "ui/core/window_impl_base.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"

namespace uiextc_test {

// A form whose content is a layout given as text, on the client's real skin (global
// styles, colours and language files of res/). Records the hot keys it receives.
class InlineForm : public ui::WindowImplBase {
public:
    explicit InlineForm(std::string layout) : layout_(std::move(layout)) {}

    std::wstring GetWindowClassName() const override { return L"InlineForm"; }
    std::wstring GetSkinFolder() override { return L""; }
    std::wstring GetSkinFile() override { return L""; }

    ui::LRESULT OnHotKey(ui::UINT, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override {
        hot_keys.push_back({static_cast<int>(wparam), lparam});
        handled = true;
        return 0;
    }

    // Creates and shows the form; null when the layout does not build.
    static InlineForm* Open(const std::string& layout, int width = 400, int height = 300) {
        auto* form = new InlineForm(layout);
        if (!form->Create(nullptr, L"form", ui::WS_POPUP, 0, false, ui::UiRect(0, 0, width, height))) {
            delete form;
            return nullptr;
        }
        form->ShowWindow();
        form->LayoutIfNeeded();
        return form;
    }

    std::vector<std::pair<int, ui::LPARAM>> hot_keys;

protected:
    ui::LRESULT OnCreate(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) override {
        handled = true;
        AddMessageFilter(this);
        auto node = ui::ParseLayoutXml(layout_);
        if (!node) return -1;
        ui::WindowBuilder builder;
        auto* box = dynamic_cast<ui::Box*>(builder.CreateFromNode(*node));
        if (!box) return -1;
        AttachBox(box);
        return 0;
    }

private:
    std::string layout_;
};

// The toolkit started on the client's skin, a test driver on this thread.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<ui::TestDriver>();
        auto& g = ui::GlobalManager::Instance();
        ASSERT_TRUE(g.Startup(Utf8ToWide(SKYLET_RES_DIR), {}, L"themes\\default", L"lang\\zh_CN"));
    }
    void TearDown() override {
        driver.reset();
        auto& g = ui::GlobalManager::Instance();
        g.Shutdown();
    }

    std::unique_ptr<ui::TestDriver> driver;
};

}  // namespace uiextc_test
