#include "main/main_form.h"

#include <functional>
#include <memory>
#include <utility>

#include "base/text_convert.h"
#include "core/model/user_data.h"
#include "core/model/window_messages.h"
#include "main/device_item.h"
#include "main/group_item.h"
#include "main/pad_sort.h"
#include "shop/activity_reminder.h"
#include "shop/article_form.h"
#include "shop/chat_form.h"
#include "shop/invite_form.h"
#include "shop/message_form.h"
#include "shop/seckill_form.h"
#include "shop/shop_pages.h"
#include "shop/sign_form.h"
#include "shop/verify_form.h"
#include "shop/welfare.h"
#include "ui/resource/global_manager.h"

// The shop's pages and the promotion windows the main window owns and opens.

void MainForm::SetUpShop() {
    ShopHost host;
    host.showLoading = [this](bool show) { ShowLoading(show); };
    host.requestPhoneList = [this] { RequestInstanceList(); };
    host.showGroupBuying = [this](ui::WPARAM wparam, ui::LPARAM lparam) {
        ui::SendMessage(GetHWND(), WM_MAIN_SHOW_GROUP_BUYING, wparam, lparam);
    };
    host.sortTarget = [this] { return sort_target_; };
    host.setSortTarget = [this](int target) { sort_target_ = target; };
    host.sortPhones = [](int mode) {
        UserData& store = UserData::GetInstance();
        SortPadCodes(mode, store.orderedCodes, store.padInfos);
    };
    host.showSortMenu = [this](std::function<void(int)> chosen) { ShowSortMenu(sort_target_, std::move(chosen)); };
    host.makePackageRow = [](const std::shared_ptr<GroupInfo>& group) -> ui::TreeNode* {
        auto* row = new GroupVipItem(group);
        if (!ui::GlobalManager::Instance().FillBox(row, GroupRow::kLayout)) {
            delete row;
            return nullptr;
        }
        row->InitItem();
        return row;
    };
    host.makePhoneRow = [](const std::shared_ptr<PadInfo>& pad) -> ui::TreeNode* {
        auto* row = new DeviceVipItem();
        if (!ui::GlobalManager::Instance().FillBox(row, DeviceVipItem::kLayout)) {
            delete row;
            return nullptr;
        }
        row->SetName(Utf8ToWide(pad->instanceCode));
        row->InitItem(pad);
        return row;
    };
    shop_ = std::make_unique<ShopPages>(this, std::move(host));
    shop_->Init();
}

void MainForm::BindPromotions() {
    sign_form_ = CreateSignForm(GetHWND());
    promoter_ = std::make_unique<ActivityPromoter>(this);
    const ui::HWND hwnd = GetHWND();
    const std::pair<const wchar_t*, std::function<void()>> buttons[] = {
        {L"btn_sign", [this] { ShowSignForm(sign_form_); }}, {L"btn_seckill", [this] { OpenSeckillForm(); }},
        {L"btn_notice", [hwnd] { ShowArticleForm(hwnd); }},  {L"option_chat", [] { ShowChatForm(); }},
        {L"btn_invite", [this] { OpenInviteForm(); }},       {L"btn_message", [hwnd] { ShowMessageForm(hwnd); }},
        {L"btn_free", [this] { OpenVerifyForm(); }},
    };
    for (const auto& [name, action] : buttons) {
        if (ui::Control* control = FindControl(name)) {
            control->AttachClick(ToWeakCallback([action = action](ui::EventArgs*) {
                action();
                return true;
            }));
        }
    }
}

void MainForm::OpenVerifyForm() { ShowVerifyForm(GetHWND(), ReceiveWelfare); }

void MainForm::OpenSeckillForm() { ShowSeckillForm(GetHWND()); }

void MainForm::OpenInviteForm() { ShowInviteForm(GetHWND()); }

void MainForm::RemindPromotions() {
    promoter_->RequestActivityReminder();
    RequestArticleList(GetHWND());
    if (sign_form_ && !sign_form_->IsWindowVisible()) RequestWeeklySignStatus(sign_form_, 0);
}
