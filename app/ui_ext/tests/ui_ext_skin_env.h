#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/key_state.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"

namespace uiext_test {

// The client's real skin (res/) with the test layouts of this folder added as its
// formDeck folder: a scratch root whose entries link to both.
class SkinRoot {
public:
    SkinRoot() {
        const std::filesystem::path res(SKYLET_RES_DIR);
        const std::filesystem::path skins = std::filesystem::path(SKYLET_TEST_SOURCE_DIR) / "skins";
        root_ = std::filesystem::temp_directory_path() / ("uiext_skin_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        const auto theme = root_ / "themes" / "default";
        std::filesystem::create_directories(theme);
        // formDeck holds both the client's layouts and the test layouts; every other
        // entry of the theme is the client's own.
        std::filesystem::create_directories(theme / "formDeck");
        for (const auto& entry : std::filesystem::directory_iterator(res / "themes" / "default")) {
            if (entry.path().filename() != "formDeck") {
                std::filesystem::create_symlink(entry.path(), theme / entry.path().filename());
            }
        }
        for (const auto& folder : {res / "themes" / "default" / "formDeck", skins / "formDeck"}) {
            if (!std::filesystem::is_directory(folder)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::filesystem::create_symlink(entry.path(), theme / "formDeck" / entry.path().filename());
            }
        }
        std::filesystem::create_symlink(res / "lang", root_ / "lang");
    }
    ~SkinRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& path() const { return root_; }

private:
    std::filesystem::path root_;
};

// A driver on this thread, the skin started, and a window built from a test layout.
class SkinWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResetKeyStates();
        driver = std::make_unique<ui::TestDriver>();
        skin = std::make_unique<SkinRoot>();
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(skin->path().wstring(), {}, L"themes\\default", L"lang\\zh_CN"));
    }
    void TearDown() override {
        if (window) window->DestroyWindow();
        window.reset();
        driver.reset();
        auto& g = ui::GlobalManager::Instance();
        g.Shutdown();
        skin.reset();
        ui::ResetKeyStates();
    }
    // Builds the layout into a shown window of its own size.
    void Open(const std::wstring& layout) {
        window = std::make_unique<ui::Window>();
        ASSERT_NE(window->Create(nullptr, L"test", ui::WS_POPUP, 0, false), nullptr);
        ASSERT_TRUE(window->BuildFromLayout(layout));
        const ui::UiSize size = window->GetInitSize();
        window->Resize(size.cx, size.cy);
        window->ShowWindow();
        window->LayoutIfNeeded();
        driver->RunUntilIdle();
    }
    ui::Control* Find(const std::wstring& name) const { return window->FindControl(name); }
    template <class T>
    T* FindAs(const std::wstring& name) const {
        return dynamic_cast<T*>(window->FindControl(name));
    }
    // Raw mouse and key messages, as the window system sends them.
    void Mouse(ui::UINT msg, double x, double y, ui::WPARAM flags = 0) {
        window->SendMessage(msg, flags, ui::MakePointParam(static_cast<int>(x), static_cast<int>(y)));
    }
    void Key(ui::UINT msg, ui::WPARAM vk) { window->SendMessage(msg, vk, 0); }
    // Press, release, at one point.
    void ClickAt(ui::UiPoint pt, ui::WPARAM flags = 0) {
        Mouse(ui::WM_MOUSEMOVE, pt.x, pt.y, flags);
        Mouse(ui::WM_LBUTTONDOWN, pt.x, pt.y, flags);
        Mouse(ui::WM_LBUTTONUP, pt.x, pt.y, flags);
        driver->RunUntilIdle();
    }
    static ui::UiPoint Centre(const ui::Control* c) {
        const ui::UiRect& r = c->GetPos();
        return ui::UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    std::unique_ptr<ui::TestDriver> driver;
    std::unique_ptr<SkinRoot> skin;
    std::unique_ptr<ui::Window> window;
};

// The parameters of every event of one kind a control raises.
struct EventLog {
    std::vector<std::pair<intptr_t, intptr_t>> seen;
    void Watch(ui::Control* c, ui::EventType type) {
        c->AttachEvent(type, [this](ui::EventArgs* e) {
            seen.emplace_back(static_cast<intptr_t>(e->wParam), e->lParam);
            return true;
        });
    }
};

}  // namespace uiext_test
