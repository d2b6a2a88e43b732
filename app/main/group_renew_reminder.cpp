// The group-renewal reminder of the one phone the last list named as a candidate: a box over
// its tile while the tile is on the page, or the countdown window. The box lives in the
// preview page with the tiles, so whatever hides the page (the shop, the activation page,
// list mode) hides it too; it keeps the height its skin gives it, which is what its text
// and button need.
#include "core/store/user_settings.h"
#include "core/model/window_messages.h"
#include "main/main_form.h"
#include "main/main_form_parts.h"
#include "main/preview_item.h"
#include "ui/core/box.h"
#include "ui/core/timer_manager.h"

using namespace main_form_parts;

namespace {

constexpr int kReminderWidth = 260;
constexpr unsigned kPlaceDelayMs = 100;

}  // namespace

void MainForm::BindGroupRenewReminder() {
    ui::Control* tips = FindControl(L"expire_tips");
    if (!tips) return;
    if (ui::Control* close = FindControl(L"btn_close_tips")) {
        close->AttachClick(ToWeakCallback([tips](ui::EventArgs*) {
            tips->SetVisible(false);
            return true;
        }));
    }
    if (ui::Control* receive = FindControl(L"btn_receive_privilege")) {
        receive->AttachClick(ToWeakCallback([this, tips](ui::EventArgs*) {
            ui::SendMessage(GetHWND(), WM_MAIN_SHOW_GROUP_RENEW, 0, 0);
            tips->SetVisible(false);
            return true;
        }));
    }
}

void MainForm::ShowGroupRenewReminder(Item* tile) {
    if (!tile || tile->pad()->instanceCode != candidate_.instanceCode) return;
    if (reminder_mode_ == 2) {
        const std::int64_t left = candidate_.groupRenewActivityTime + candidate_.listTime - WallNow();
        ui::SendMessage(GetHWND(), WM_MAIN_SHOW_COUNTDOWN, static_cast<ui::WPARAM>(left), 0);
        return;
    }
    ui::Control* tips = FindControl(L"expire_tips");
    if (reminder_mode_ != 1 || !tips) return;
    // Shown see-through first: the tile has its place on the page only after the layout.
    tips->SetAlpha(0);
    tips->SetVisible(true);
    if (UserSettings::GetInstance().viewScale >= 2) return;  // too small a tile to cover
    ui::TimerManager::GetInstance()->AddCancelableTimer(
        GetWeakFlag(), ToWeakCallback([this, code = candidate_.instanceCode] { PlaceGroupRenewReminder(code); }),
        kPlaceDelayMs, 1);
}

void MainForm::PlaceGroupRenewReminder(const std::string& instanceCode) {
    ui::Control* tips = FindControl(L"expire_tips");
    Item* tile = FindTile(instanceCode);
    if (!tips || !tips->IsVisible() || !tile || !tile->IsVisible()) return;
    const ui::UiRect at = tile->GetPos();
    const ui::UiRect origin = tips->GetParent() ? tips->GetParent()->GetPos() : ui::UiRect();
    const double left = (at.left + at.right) / 2 - kReminderWidth / 2 - origin.left;
    const double top = (at.top + at.bottom) / 2 - tips->GetFixedHeight() / 2 - origin.top;
    tips->SetFixedWidth(kReminderWidth);
    tips->SetMargin(ui::UiRect(left, top, 0, 0), false);
    tips->SetAlpha(255);
}

void MainForm::HideGroupRenewReminder(const std::string& instanceCode) {
    if (reminder_mode_ != 1 || instanceCode != candidate_.instanceCode) return;
    if (ui::Control* tips = FindControl(L"expire_tips")) tips->SetVisible(false);
}
