// The batch menu ("btn_batch"): the commands on the ticked phones, each with the checks and
// the confirmation it needs, and the windows it hands the ticked phones to.
#include "core/model/user_data.h"
#include "core/model/window_messages.h"
#include "devices/one_key_new_pad_form.h"
#include "devices/rename_form.h"
#include "devices/upload_form.h"
#include "main/group_list_menu.h"
#include "main/main_form.h"
#include "main/main_form_parts.h"
#include "main/pad_stats.h"
#include "ui/comp/menu_wnd.h"
#include "ui/core/box.h"
#include "ui/core/window.h"
#include "ui/core/window_backend.h"
#include "ui_ext/msgbox.h"

using namespace main_form_parts;

namespace {

constexpr const wchar_t* kRebootText =
    L"重启云手机能够完全关闭后台进程，恢复云手机运行的速度。重启期间云手机将无法控制。";
constexpr const wchar_t* kResetText =
    L"恢复出厂设置将清除云手机内所有数据，请谨慎使用，恢复出厂设置期间云手机将无法操作。";
constexpr const wchar_t* kChangeText =
    L"将为您随机更换一台云手机，云手机内数据将自动清空，是否确定更换？（注：更换操作不可逆，确定之后数据被清空无法找回"
    L"）";

// The group sub-menu goes with the batch menu that opened it.
class BatchMenu : public nim_comp::CMenuWnd {
public:
    using nim_comp::CMenuWnd::CMenuWnd;
    void OnFinalMessage(ui::HWND hwnd) override {
        CloseGroupListMenu();
        nim_comp::CMenuWnd::OnFinalMessage(hwnd);
    }
};

}  // namespace

void MainForm::ShowBatchMenu() {
    PadStats stats;
    stats.Collect();
    if (stats.tickedCount == 0) {
        SystemNotice(GetHWND(), L"请先勾选云手机再进行操作");
        return;
    }
    const std::string& anchor = !stats.masterCode.empty() ? stats.masterCode : stats.openWindowCode;
    if (!anchor.empty()) {
        const UserData& store = UserData::GetInstance();
        if (const auto pad = store.padInfos.find(anchor); pad != store.padInfos.end() && pad->second) {
            stats.firstId = pad->second->id;
            stats.anchorWindow = pad->second->windowHandle;
        }
        // The anchor stands for the ticked phones when it is the only one.
        if (stats.firstCode.empty()) stats.firstCode = anchor;
    }

    auto* menu = new BatchMenu(GetHWND());
    if (!menu->Init(L"settings_batch_menu.xml", L"formDeck", ui::Screen::GetCursorPos())) {
        delete menu;
        return;
    }
    auto entry = [this, menu](const wchar_t* name, std::function<void()> action) {
        if (ui::Control* control = menu->FindControl(name)) {
            control->AttachClick(ToWeakCallback([action](ui::EventArgs*) {
                action();
                return true;
            }));
        }
    };
    // The checks that stop a command while a ticked phone is faulty.
    auto unlessFaulty = [this, stats](std::function<void()> action) {
        return [this, stats, action] {
            if (!stats.faultyName.empty()) {
                ShowFaultyNotice(stats.faultyName);
            } else {
                action();
            }
        };
    };
    entry(L"menu_batch_reboot", unlessFaulty([this] { ConfirmBatchRestart(false); }));
    entry(L"menu_batch_reset", unlessFaulty([this] { ConfirmBatchRestart(true); }));
    entry(L"menu_batch_rename", [this] { ShowBatchRenameForm(GetHWND()); });
    entry(L"menu_batch_upload", unlessFaulty([this] { ShowUploadForm(GetHWND()); }));
    entry(L"menu_batch_renew", unlessFaulty([this] { ShowOneKeyNewPadForm(GetHWND()); }));
    entry(L"menu_batch_change", [this, stats] { ConfirmChange(stats); });
    entry(L"menu_batch_deviceID", [this] { CopyDeviceIds(""); });
    entry(L"menu_batch_start", unlessFaulty([this, stats] { OpenBatchApps(stats); }));
    if (ui::Control* group = menu->FindControl(L"menu_batch_group")) {
        group->AttachEvent(ui::kEventMouseEnter, ToWeakCallback([this, group](ui::EventArgs*) {
                               ShowGroupMenu("", group);
                               return true;
                           }));
        group->AttachEvent(ui::kEventMouseLeave, [](ui::EventArgs* args) {
            if (FindGroupListMenu() && LeftForAnotherEntry(*args)) CloseGroupListMenuSoon();
            return true;
        });
    }
    menu->Show();
}

void MainForm::ConfirmBatchRestart(bool reset) {
    OpenMsgBox(GetHWND(), ToWeakCallback([this, reset](MsgBoxResult result) {
                   if (result != MB_YES) return;
                   if (reset) {
                       ResetPads("");
                   } else {
                       RebootPads("");
                   }
               }),
               reset ? kResetText : kRebootText, L"系统提示", L"确定", false, L"取消", false);
}

void MainForm::ConfirmChange(const PadStats& stats) {
    if (stats.tickedCount >= 2) {
        SystemNotice(GetHWND(), L"每次只能选择一台云手机进行操作");
        return;
    }
    const std::int64_t id = stats.firstId;
    OpenMsgBox(GetHWND(), ToWeakCallback([this, id](MsgBoxResult result) {
                   if (result == MB_YES) ChangeInstance(id);
               }),
               kChangeText, L"系统提示", L"确定", false, L"取消", false);
}

void MainForm::OpenBatchApps(const PadStats& stats) {
    if (stats.anchorWindow && ui::IsWindow(stats.anchorWindow)) {
        // The phone window passes its own code back and docks the batch window beside itself.
        ui::SendMessage(stats.anchorWindow, WM_OPEN_BATCH_START, 0, 0);
        return;
    }
    ui::SendMessage(GetHWND(), WM_OPEN_BATCH_START, reinterpret_cast<ui::WPARAM>(stats.firstCode.c_str()), 0);
}
