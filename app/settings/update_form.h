#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/startup/version_info.h"
#include "os/installer_launcher.h"
#include "os/installer_signature.h"
#include "ui/comp/window_ex.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"

// What the update window needs of the program around it.
struct UpdateDesktop {
    // Opens the start-up sign-in window, or brings the open one to the front.
    std::function<void()> showSignIn;
    // Starts a verified installer.
    std::shared_ptr<os::InstallerLauncher> launcher = std::make_shared<os::DetachedInstallerLauncher>();
};

// UI thread, before any update window opens; the program sets the real one at start.
void SetUpdateDesktop(UpdateDesktop desktop);

// The publisher key installers must be signed with: config.ini [CONFIG] UPDATE_SIGNER_KEY,
// Base64 of a DER public key. Empty (the default): no installer is ever started.
std::string UpdateSignerKey();

// The update window, registered as "UpdateForm" (class name and window id): offers the
// newer version, downloads its installer and its detached signature (thread 4), starts the
// installer only once the signature verified against the pinned key, and then lets the
// client end. mode 1: opened by the start-up check (no main window yet), 0: from the
// settings window.
class UpdateForm : public nim_comp::WindowEx {
public:
    UpdateForm(std::shared_ptr<VersionInfo> info, int mode);
    ~UpdateForm() override;

    int mode() const { return mode_; }
    const std::shared_ptr<VersionInfo>& info() const { return info_; }

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"update_form.xml"; }
    void InitWindow() override { SetUpControls(); }

    void SetUpControls();
    // btn_update: shows the progress and starts the transfer of the installer, then of its
    // signature, into the cache folder (both removed first, so nothing of an earlier
    // download can be taken for this one).
    void StartDownload();
    void OnProgress(int percent);
    // UI thread, once both transfers ended and the check ran: `verified` is false for a
    // failed transfer as for a failed check.
    void OnDownloaded(const std::filesystem::path& installer, bool verified);
    void OnNextTime();
    void OnCloseButton();

    // Where the installer is kept: <cache folder>/<program file name>, and its signature
    // beside it with ".sig" added.
    static std::filesystem::path InstallerPath();
    static std::filesystem::path SignaturePath();

protected:
    // Every close request (close button, Esc, the system's close).
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

private:
    void ShowFailure(const std::wstring& text);

    const std::shared_ptr<VersionInfo> info_;
    const int mode_;
    ui::Button* btn_next_time_ = nullptr;
    ui::Button* btn_update_ = nullptr;
    ui::Progress* progress_ = nullptr;
    ui::Label* label_progress_ = nullptr;
};

// The update window, activated when one is open (the record given is then not used), else
// created without an owner, centred, shown and focused. Null when it cannot be created.
nim_comp::WindowEx* ShowUpdateForm(std::shared_ptr<VersionInfo> info, int mode);
