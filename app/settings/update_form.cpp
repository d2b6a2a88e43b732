#include "settings/update_form.h"

#include <system_error>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "os/file_io.h"
#include "os/os_log.h"
#include "os/profile_file.h"
#include "ui/base/message_loop.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"
#include "ui/control/richedit.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr std::uint32_t kUpdateWindowStyle = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX;

UpdateDesktop& Desktop() {
    static UpdateDesktop desktop;
    return desktop;
}

// The cache folder for the installer, made when missing and kept to its owner: nobody else
// may put a file there between the check and the start.
bool PrepareCacheDir(const std::filesystem::path& dir) { return os::CreatePrivateFolder(dir); }

}  // namespace

void SetUpdateDesktop(UpdateDesktop desktop) { Desktop() = std::move(desktop); }

std::string UpdateSignerKey() {
    return os::GetProfileString(ConfigManager::GetInstance().GetConfigIniPath(), "CONFIG", "UPDATE_SIGNER_KEY", "");
}

UpdateForm::UpdateForm(std::shared_ptr<VersionInfo> info, int mode)
    : info_(info ? std::move(info) : std::make_shared<VersionInfo>()), mode_(mode) {}

UpdateForm::~UpdateForm() = default;

std::wstring UpdateForm::GetWindowClassName() const { return window_class::UpdateForm; }

std::wstring UpdateForm::RegistryId() const { return window_class::UpdateForm; }

std::filesystem::path UpdateForm::InstallerPath() {
    const ConfigManager& config = ConfigManager::GetInstance();
    return config.GetCacheDir() / config.GetExeName();
}

std::filesystem::path UpdateForm::SignaturePath() {
    std::filesystem::path path = InstallerPath();
    path += ".sig";
    return path;
}

void UpdateForm::SetUpControls() {
    if (auto* title = dynamic_cast<ui::Label*>(FindControl(L"title"))) SetWindowText(title->GetText());
    if (auto* version = dynamic_cast<ui::Label*>(FindControl(L"label_version"))) {
        version->SetText(L"v" + Utf8ToWide(info_->version));
    }
    if (auto* content = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_content"))) {
        content->SetText(Utf8ToWide(info_->content));
    }
    btn_next_time_ = dynamic_cast<ui::Button*>(FindControl(L"btn_next_time"));
    btn_update_ = dynamic_cast<ui::Button*>(FindControl(L"btn_update"));
    progress_ = dynamic_cast<ui::Progress*>(FindControl(L"progress"));
    label_progress_ = dynamic_cast<ui::Label*>(FindControl(L"label_progress"));
    if (btn_next_time_) {
        btn_next_time_->SetVisible(info_->forceUpdate == 0);
        btn_next_time_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            OnNextTime();
            return true;
        }));
    }
    if (btn_update_) {
        btn_update_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            StartDownload();
            return true;
        }));
    }
    if (auto* close = FindControl(L"btn_wnd_close")) {
        close->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            OnCloseButton();
            return true;
        }));
    }
}

void UpdateForm::StartDownload() {
    if (btn_update_) btn_update_->SetVisible(false);
    if (btn_next_time_) btn_next_time_->SetVisible(false);
    if (progress_) progress_->SetVisible(true);
    if (label_progress_) label_progress_->SetVisible(true);
    OnProgress(0);

    const std::filesystem::path installer = InstallerPath();
    const std::filesystem::path signature = SignaturePath();
    const bool folderReady = PrepareCacheDir(installer.parent_path());
    std::error_code installerGone, signatureGone;
    std::filesystem::remove(installer, installerGone);
    std::filesystem::remove(signature, signatureGone);
    if (!folderReady || installerGone || signatureGone) {
        os::LogWarning("the cache folder cannot take the installer");
        OnDownloaded(installer, false);
        return;
    }

    // The steps on thread 4 reach the window only through the UI thread, where the weak
    // callbacks find it gone once it has closed.
    auto progress = ToWeakCallback([this](int percent) { OnProgress(percent); });
    auto done = ToWeakCallback([this](std::filesystem::path path, bool verified) { OnDownloaded(path, verified); });
    auto finish = [done](const std::filesystem::path& path, bool verified) {
        nbase::TaskThreads::Post(kThreadUI, [done, path, verified] { done(path, verified); });
    };
    const std::string key = info_->fileUrl;
    const std::string signerKey = UpdateSignerKey();
    HttpClient::GetInstance().DownloadFile(
        key, installer,
        [key, installer, signature, signerKey, finish](bool success, const std::string&) {
            if (!success) {
                os::LogWarning("the installer's transfer failed");
                finish(installer, false);
                return;
            }
            // Thread 4 again: the signature follows, then the check, before the window hears
            // of it.
            HttpClient::GetInstance().DownloadFile(
                key + ".sig", signature, [installer, signature, signerKey, finish](bool signed_, const std::string&) {
                    const os::SignatureCheck check = signed_
                                                         ? os::VerifyDetachedSignature(installer, signature, signerKey)
                                                         : os::SignatureCheck::kUnreadable;
                    os::LogInfo("the installer's signature: %s", os::SignatureCheckText(check));
                    finish(installer, check == os::SignatureCheck::kVerified);
                });
        },
        [progress](int percent) { nbase::TaskThreads::Post(kThreadUI, [progress, percent] { progress(percent); }); });
}

void UpdateForm::OnProgress(int percent) {
    if (progress_) progress_->SetValue(percent);
    if (label_progress_) label_progress_->SetText(std::to_wstring(percent) + L"%");
}

void UpdateForm::OnDownloaded(const std::filesystem::path& installer, bool verified) {
    if (!verified) {
        // Bytes that failed the check are never kept where a later start could find them.
        std::error_code installerGone, signatureGone;
        std::filesystem::remove(installer, installerGone);
        std::filesystem::remove(SignaturePath(), signatureGone);
        if (installerGone || signatureGone) os::LogWarning("the refused installer cannot be removed from the cache");
        ShowFailure(L"安装包校验失败，请稍后重试");
        return;
    }
    const auto& launcher = Desktop().launcher;
    if (!launcher || !launcher->Launch(installer)) {
        ShowFailure(L"安装程序启动失败，请稍后重试");
        return;
    }
    EventBus::GetInstance().Notify(AppEvent::CloseForUpdate, 0);
    // At start-up nothing else would end the program once this window is gone.
    if (mode_ == 1) info_->forceUpdate = 1;
    Close();
}

void UpdateForm::ShowFailure(const std::wstring& text) {
    // The offer comes back as it was first shown, so the user may try again or wait.
    if (progress_) progress_->SetVisible(false);
    if (label_progress_) label_progress_->SetVisible(false);
    if (btn_update_) btn_update_->SetVisible(true);
    if (btn_next_time_) btn_next_time_->SetVisible(info_->forceUpdate == 0);
    OpenMsgBox(GetHWND(), {}, text, L"提示", L"STRING_OK", true, L"", false);
}

void UpdateForm::OnNextTime() {
    if (mode_ == 1 && Desktop().showSignIn) Desktop().showSignIn();
    Close();
}

void UpdateForm::OnCloseButton() {
    if (info_->forceUpdate != 1 && mode_ == 1 && Desktop().showSignIn) Desktop().showSignIn();
    Close();
}

ui::LRESULT UpdateForm::OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    if (info_->forceUpdate == 1) {
        // The client may not go on without the update: everything ends here, and the
        // settings are not saved on the way.
        handled = true;
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows(this);
        if (nbase::MessageLoop* loop = nbase::MessageLoop::Current()) loop->Quit();
        return 0;
    }
    // Esc and the system's close lead on like the close button; an open sign-in window is
    // only brought to the front.
    if (mode_ == 1 && Desktop().showSignIn) Desktop().showSignIn();
    return nim_comp::WindowEx::OnClose(msg, wparam, lparam, handled);
}

nim_comp::WindowEx* ShowUpdateForm(std::shared_ptr<VersionInfo> info, int mode) {
    auto* manager = nim_comp::WindowsManager::GetInstance();
    if (nim_comp::WindowEx* open = manager->GetWindow(window_class::UpdateForm, window_class::UpdateForm)) {
        open->ActivateWindow();
        return open;
    }
    auto* form = new UpdateForm(std::move(info), mode);
    if (!form->RegisterAndCreate(nullptr, window_class::UpdateForm, kUpdateWindowStyle, 0, true)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow(true, true);
    return form;
}
