// The main window's openers of other parts' windows: device management, and the tools the
// phone windows open.
#include <atomic>

#include "core/model/startup_tables.h"
#include "devices/auth_form.h"
#include "devices/batch_start_form.h"
#include "devices/board_form.h"
#include "devices/dialog_form.h"
#include "devices/group_form.h"
#include "devices/one_key_new_pad_form.h"
#include "devices/transfer_form.h"
#include "devices/upload_form.h"
#include "main/main_form.h"
#include "main/setting_host_impl.h"
#include "pad/pad_form.h"
#include "settings/setting_form.h"
#include "ui/comp/windows_manager.h"
#include "shop/chat_form.h"
#include "ui/core/window.h"

namespace {

// The batch app window the main window opened last; phone windows read it from the UI thread.
std::atomic<ui::HWND> g_batch_window{nullptr};

ui::HWND MainWindowHandle() { return ui::FindWindow(window_class::MainForm, L""); }

}  // namespace

void MainForm::OpenBatchStartWindow(const std::string& instanceCode) {
    g_batch_window = ShowBatchStartForm(instanceCode);
}

void MainForm::ShowSettingForm() {
    auto* manager = nim_comp::WindowsManager::GetInstance();
    if (auto* open = manager->GetWindow(window_class::SettingForm, window_class::SettingForm)) {
        open->ActivateWindow();
        return;
    }
    if (!setting_host_) setting_host_ = std::make_unique<MainSettingHost>(this);
    ShowDialogForm(new SettingForm(setting_host_.get()), GetHWND());
}

void MainForm::BindWindowOpeners() {
    auto click = [this](const wchar_t* name, std::function<void()> action) {
        if (ui::Control* control = FindControl(name)) {
            control->AttachClick(ToWeakCallback([action](ui::EventArgs*) {
                action();
                return true;
            }));
        }
    };
    click(L"btn_auth", [this] { ShowAuthForm(GetHWND(), 1); });
    click(L"btn_transfer", [this] { ShowTransferForm(GetHWND()); });
    // A transfer that refused phones offers the customer-service chat.
    TransferForm::SetChatOpener([] { ShowChatForm(); });
    click(L"btn_group", [this] { ShowGroupCreateForm(GetHWND()); });
    click(L"btn_setting", [this] { ShowSettingForm(); });
    click(L"btn_align_window", [this] { AlignPadWindows(); });
    // The batch menu opens the one-key new-phone window among its entries.
    click(L"btn_batch", [this] { ShowBatchMenu(); });

    // A phone window's tool bar: the paste board pastes through the window itself (bound
    // weakly, so a paste after it closed does nothing); the upload window is modal over it.
    PadForm::SetToolOpeners({
        [](PadForm& form) -> ui::HWND {
            BoardPaste paste;
            paste.pasteText = form.ToWeakCallback(
                [&form](const std::string& text) { form.PasteText(text.c_str(), static_cast<int>(text.size())); });
            paste.pasteOrdered =
                form.ToWeakCallback([&form](const std::vector<std::string>& lines) { form.PasteOrdered(lines); });
            BoardForm* board =
                ShowBoardForm(MainWindowHandle(), form.GetHWND(), form.GetPadInfo()->instanceCode, std::move(paste));
            return board ? board->GetHWND() : nullptr;
        },
        [](PadForm& form) { return ShowPadUploadForm(form.GetHWND(), form.GetPadInfo()->instanceCode); },
    });
    PadForm::SetBatchWindowSource([] {
        const ui::HWND batch = g_batch_window.load();
        return batch && ui::IsWindow(batch) ? batch : nullptr;
    });
}
