#include "main/pad_menu.h"

#include <string>

#include "base/text_convert.h"
#include "core/model/event_bus.h"
#include "devices/rename_form.h"
#include "main/group_list_menu.h"
#include "ui/comp/menu_wnd.h"
#include "ui/control/label.h"
#include "ui/core/box.h"
#include "ui/core/clipboard.h"
#include "ui_ext/msgbox.h"

namespace {

// Closes the group sub-menu with the phone menu that opened it.
class PadMenu : public nim_comp::CMenuWnd {
public:
    using nim_comp::CMenuWnd::CMenuWnd;
    void OnFinalMessage(ui::HWND hwnd) override {
        CloseGroupListMenu();
        nim_comp::CMenuWnd::OnFinalMessage(hwnd);
    }
};

}  // namespace

void ShowPadMenu(ui::HWND main, const std::shared_ptr<PadInfo>& pad, bool fromRow, ui::UiPoint screenPoint) {
    auto* menu = new PadMenu(main);
    if (!menu->Init(L"settings_menu.xml", L"formDeck", screenPoint)) {
        delete menu;
        return;
    }
    if (auto* label = dynamic_cast<ui::Label*>(menu->FindControl(L"label_vmid"))) {
        label->SetText(L"复制设备号[" + Utf8ToWide(pad->instanceId) + L"]");
    }
    if (ui::Control* copy = menu->FindControl(L"menu_copy")) {
        copy->AttachClick([pad](ui::EventArgs*) {
            ui::GetClipboard().SetText(Utf8ToWide(pad->instanceId));
            return true;
        });
    }
    if (ui::Control* rename = menu->FindControl(L"menu_rename")) {
        rename->AttachClick([pad](ui::EventArgs*) {
            ShowRenameForm(pad);
            return true;
        });
    }
    // The batch rename belongs to the batch menu, not to one phone's.
    if (ui::Control* batch = menu->FindControl(L"menu_batch_rename")) batch->SetVisible(false);
    if (ui::Control* pay = menu->FindControl(L"menu_pay")) {
        pay->AttachClick([main, pad](ui::EventArgs*) {
            if (pad->customize == 2) {
                OpenMsgBox(main, {}, L"该云手机请用激活码续费", L"系统提示", L"STRING_OK", true, L"", false);
                return true;
            }
            std::string code = pad->instanceCode;
            EventBus::GetInstance().Notify(AppEvent::RenewDevice, reinterpret_cast<std::int64_t>(&code));
            return true;
        });
    }
    if (ui::Control* group = menu->FindControl(L"menu_group")) {
        group->AttachEvent(ui::kEventMouseEnter, [main, pad, fromRow, menu, group](ui::EventArgs*) {
            const ui::UiRect entry = group->GetPos();
            const ui::UiPoint at = menu->ClientToScreen(ui::UiPoint{entry.right + 2, entry.top});
            ShowGroupListMenu(main, at, [pad, fromRow, from = menu->GetHWND()](std::int64_t groupId) {
                MovePhonesToGroup({pad->id}, groupId, [pad, fromRow] {
                    if (!fromRow) return;
                    pad->shown = false;
                    pad->ticked = false;
                });
                // The choice ends this menu too, as a sub-menu's choice does.
                if (auto* self = dynamic_cast<nim_comp::CMenuWnd*>(ui::WindowFromHandle(from))) self->Close();
            });
            return true;
        });
        group->AttachEvent(ui::kEventMouseLeave, [](ui::EventArgs* args) {
            if (FindGroupListMenu() && LeftForAnotherEntry(*args)) CloseGroupListMenuSoon();
            return true;
        });
    }
    menu->Show();
}
