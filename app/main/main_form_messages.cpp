// The main window's dispatcher of its private messages.
#include "main/main_form.h"
#include "main/main_form_parts.h"
#include "main/main_form_parts.h"
#include <json/json.h>
#include <mutex>
#include "core/model/avatar_image.h"
#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/model/startup_tables.h"
#include "core/store/storage_manager.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "handset/handset.h"
#include "devices/auth_form.h"
#include "devices/device_messages.h"
#include "devices/rename_form.h"
#include "devices/upload_form.h"
#include "main/device_item.h"
#include "main/device_tree.h"
#include "main/group_item.h"
#include "main/list_item.h"
#include "main/main_messages.h"
#include "main/pad_sort.h"
#include "main/pad_stats.h"
#include "main/preview_item.h"
#include "pad/pad_control.h"
#include "pad/pad_control_ic.h"
#include "pad/pad_messages.h"
#include "pad/pad_form.h"
#include "pad/pad_window_opener.h"
#include "pad/video_frame_render.h"
#include "shop/activity_reminder.h"
#include "shop/article_form.h"
#include "shop/chat_form.h"
#include "shop/countdown_form.h"
#include "shop/group_buying_box.h"
#include "shop/group_buying_countdown_form.h"
#include "shop/group_renew_form.h"
#include "shop/invite_form.h"
#include "shop/message_form.h"
#include "shop/order_request.h"
#include "shop/seckill_form.h"
#include "shop/shop_pages.h"
#include "shop/sign_form.h"
#include "ui/base/task_threads.h"
#include "ui/comp/menu_wnd.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/checkbox.h"
#include "ui/control/combo.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui/control/tree_view.h"
#include "ui/core/window_backend.h"
#include "ui_ext/http_image.h"
#include "ui_ext/msgbox.h"

using namespace main_form_parts;

namespace {

// A device row's menu acts on its own phone only while no phone is ticked; otherwise on
// every ticked phone, which the empty code stands for.
std::string CodeUnlessTicked(const std::string& instanceCode) {
    PadStats stats;
    stats.Collect();
    return stats.tickedCount > 0 ? std::string() : instanceCode;
}

}  // namespace

ui::LRESULT MainForm::ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    const auto text = [wparam] {
        const char* p = reinterpret_cast<const char*>(wparam);
        return std::string(p ? p : "");
    };
    switch (msg) {
        case WM_MAIN_INSTANCE_LIST_READY: {
            handled = true;
            const auto* entries = reinterpret_cast<const std::vector<PadInfo>*>(lparam);
            if (!entries) return 0;
            UserData& store = UserData::GetInstance();
            candidate_ = ApplyInstanceList(store, *entries, WallNow());
            const int mode = UserSettings::GetInstance().sortDeivceTree;
            if (mode != kSortDefault) {
                SortPadCodes(mode, store.orderedCodes, store.padInfos);
                sort_target_ = 0;
            }
            StartClosePadWindowsTimer();
            return 1;
        }
        case WM_MAIN_GET_INT_SETTING:
            handled = true;
            return StorageManager::GetInstance().GetInt(text(), static_cast<int>(lparam));
        case WM_MAIN_GET_SYNC_TARGETS:
            handled = true;
            return CollectSyncTargets(text(), reinterpret_cast<std::vector<std::shared_ptr<PadControl>>*>(lparam));
        case WM_MAIN_SHOW_LOADING:
            ShowLoading(wparam != 0);
            break;
        case WM_MAIN_REFRESH_TREE:
            RefreshDeviceTree();
            break;
        case WM_MAIN_TICK_CHANGED:
            ApplyTickAction(wparam != 0, reinterpret_cast<const TickAction*>(lparam));
            break;
        case WM_MAIN_SET_SYNC: {
            const bool on = wparam != 0;
            if (tree_) tree_->SetEnabled(!on);
            UserData::GetInstance().syncOn = on;
            if (auto* sync = Find<ui::CheckBox>(this, L"option_sync")) sync->Selected(on, false);
            break;
        }
        case WM_MAIN_OPEN_PAD:
            OpenPad(text());
            break;
        case WM_TRAY_NOTIFY:
            handled = true;
            OnTrayMessage(lparam);
            return 0;
        case WM_MAIN_COPY_IDS:
            CopyDeviceIds(CodeUnlessTicked(text()));
            break;
        case WM_MAIN_GROUP_MENU:
            ShowGroupMenu(CodeUnlessTicked(text()), reinterpret_cast<ui::Control*>(lparam));
            break;
        case WM_MAIN_OPEN_PREV_PAD:
        case WM_MAIN_OPEN_NEXT_PAD: {
            handled = true;
            const auto* request = reinterpret_cast<const PadNeighbourRequest*>(wparam);
            return request ? OpenNeighbourPad(request->instanceCode, msg == WM_MAIN_OPEN_NEXT_PAD) : 0;
        }
        case WM_MAIN_RESET_PAD:
            ResetPads(text());
            break;
        case WM_MAIN_REBOOT_PAD:
            RebootPads(text());
            break;
        case WM_MAIN_RENAME:
            ShowBatchRenameForm(GetHWND());
            break;
        case WM_OPEN_BATCH_START:
            OpenBatchStartWindow(text());
            break;
        case WM_MAIN_NEW_PAD:
            if (const auto* request = reinterpret_cast<const NewPadRequest*>(wparam)) RequestNewPad(*request);
            break;
        case WM_MAIN_SET_INT_SETTING:
            StorageManager::GetInstance().SetInt(text(), static_cast<int>(lparam));
            break;
        case WM_MAIN_MESSAGE_RED_DOT:
            SetRedDot(L"btn_notice", L"file='main/reddot14.png' dest='61,12,75,26'", wparam != 0);
            break;
        case WM_MAIN_SIGN_RED_DOT:
            SetRedDot(L"btn_sign", L"file='main/reddot12.png' dest='10,4,22,16'", wparam != 0);
            break;
        case WM_MAIN_REFRESH_LIST:
            ShowLoading(true);
            RequestInstanceList();
            break;
        case WM_MAIN_SYNC_STATE_CHANGED:
            OnSyncStateChanged(wparam != 0);
            break;
        case WM_MAIN_CREATE_ORDER:
            if (const auto* request = reinterpret_cast<const OrderRequest*>(wparam))
                shop_->OnCreateOrderMessage(*request);
            break;
        case WM_MAIN_SHOW_GROUP_BUYING:
            shop_->OnGroupBuyingShown(wparam);
            group_buying_ = ShowGroupBuyingBox(this, group_buying_, wparam != 0, lparam != 0);
            break;
        case WM_MAIN_SHOW_GROUP_RENEW:
            ShowGroupRenewForm(GetHWND(), candidate_.instanceCode);
            break;
        case WM_MAIN_SHOW_COUNTDOWN:
            ShowCountDownForm(GetHWND(), static_cast<std::int64_t>(wparam));
            break;
        case WM_MAIN_SHOW_GROUP_BUYING_COUNTDOWN:
            ShowGroupBuyingCountDownForm(GetHWND(), static_cast<std::int64_t>(wparam), lparam != 0);
            break;
        default:
            break;
    }
    return nim_comp::WindowEx::ProcessWindowMessage(msg, wparam, lparam, handled);
}

void MainForm::SetRedDot(const wchar_t* button, const wchar_t* image, bool on) {
    if (ui::Control* control = FindControl(button)) {
        control->ApplyAttribute(L"forenormalimage", on ? image : L"");
    }
}

int MainForm::CollectSyncTargets(const std::string& masterCode, std::vector<std::shared_ptr<PadControl>>* out) const {
    if (!out) return 0;
    const UserData& store = UserData::GetInstance();
    const bool pageOnly = UserSettings::GetInstance().syncPageDevice;
    for (const std::string& code : store.orderedCodes) {
        if (!masterCode.empty() && code == masterCode) continue;
        const auto session = store.sessions.find(code);
        const auto pad = store.padInfos.find(code);
        if (session == store.sessions.end() || !session->second || pad == store.padInfos.end() || !pad->second) {
            continue;
        }
        if (pageOnly) {
            Item* tile = FindTile(code);
            if (!tile || !tile->IsVisible()) continue;
        }
        if (pad->second->ticked) out->push_back(session->second);
    }
    return static_cast<int>(out->size());
}

void MainForm::OnSyncStateChanged(bool on) {
    UserData& store = UserData::GetInstance();
    for (const std::string& code : store.orderedCodes) {
        const auto session = store.sessions.find(code);
        if (session == store.sessions.end() || !session->second || session->second->GetWindowOpenFlag() == 0) continue;
        if (on && store.syncOn && store.syncMasterCode.empty()) store.syncMasterCode = code;
        if (auto* form = dynamic_cast<PadForm*>(
                nim_comp::WindowsManager::GetInstance()->GetWindow(PadForm::kClassName, Utf8ToWide(code)))) {
            form->UpdateTitle();
        }
        if (Item* tile = FindTile(code)) tile->RefreshSyncState();
    }
}
