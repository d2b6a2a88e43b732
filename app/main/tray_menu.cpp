#include "main/tray_menu.h"

#include <memory>
#include <string>

#include "base/text_convert.h"
#include "ui/comp/menu_wnd.h"
#include "ui/control/list_box.h"

namespace {

// Answers once: the chosen command, or 0 when it closes without one.
class TrayMenu : public nim_comp::CMenuWnd {
public:
    explicit TrayMenu(os::TrayIcon::MenuDone done) : done_(std::move(done)) {}
    void Choose(int command) {
        if (auto done = std::move(done_)) {
            done_ = nullptr;
            done(command);
        }
    }
    void OnFinalMessage(ui::HWND hwnd) override {
        Choose(0);
        nim_comp::CMenuWnd::OnFinalMessage(hwnd);
    }

private:
    os::TrayIcon::MenuDone done_;
};

constexpr int kLineWidth = 150;
constexpr int kLineHeight = 30;

}  // namespace

os::TrayIcon::MenuPresenter MakeTrayMenuPresenter() {
    return [](const std::vector<os::TrayMenuItem>& items, int x, int y, os::TrayIcon::MenuDone done) {
        auto* menu = new TrayMenu(done);
        const ui::UiPoint at{static_cast<double>(x), static_cast<double>(y)};
        if (!menu->Init(L"tray_menu.xml", L"formDeck", at, nim_comp::CMenuWnd::RIGHT_TOP)) {
            delete menu;
            done(0);
            return;
        }
        auto* list = dynamic_cast<ui::Box*>(menu->FindControl(L"tray_menu_list"));
        int height = 0;
        for (const os::TrayMenuItem& item : items) {
            if (!list) break;
            if (item.command == 0) {
                auto* line = new ui::Control();
                line->SetFixedWidth(kLineWidth);
                line->SetFixedHeight(1);
                line->SetBkColor(L"#FFDDDDDD");
                list->Add(line);
                height += 1;
                continue;
            }
            auto* element = new ui::ListContainerElement();
            element->SetClass(L"menu_element");
            element->SetName(L"tray_menu_" + std::to_wstring(item.command));
            element->SetFixedWidth(kLineWidth);
            element->SetFixedHeight(kLineHeight);
            element->SetText(Utf8ToWide(item.text));
            element->SetTextPadding(ui::UiRect(12, 0, 12, 0));
            const int command = item.command;
            element->AttachClick([menu, command](ui::EventArgs*) {
                menu->Choose(command);
                return true;
            });
            list->Add(element);
            height += kLineHeight;
        }
        // The window took its size from the empty layout: it grows to the lines and the
        // list's border before it is placed.
        const ui::UiRect shadow = menu->GetShadowCorner();
        menu->SetWindowPos(nullptr, 0, 0, kLineWidth + 2 + static_cast<int>(shadow.left + shadow.right),
                           height + 2 + static_cast<int>(shadow.top + shadow.bottom),
                           ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
        menu->Show();
    };
}
