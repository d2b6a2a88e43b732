#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/model/user_record.h"
#include "ui/comp/window_ex.h"
#include "ui/control/button.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui_ext/error_text_box.h"
#include "ui_ext/resend_countdown.h"
#include "ui_ext/window_navigator.h"

namespace objstore {
struct Error;
}

namespace Json {
class Value;
}

namespace os {
class FileDialog;
}

// The signed-in user's own window, "个人中心" ("InfoForm", class name and window id), owned
// by the main window; while it is open the service client's error texts are its boxes. Page 0 shows and edits the
// profile (nickname, avatar uploaded to object storage); page 1 changes the account's number in two steps (old number's
// code, then the new number's); page 2 sets or changes the password. The left column also switches accounts and signs
// out.
class InfoForm : public nim_comp::WindowEx {
public:
    static constexpr std::int64_t kResendSeconds = 60;

    InfoForm(AccountWindowOwner* owner, bool openPasswordPage);
    ~InfoForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"info_form.xml"; }
    void InitWindow() override;

    // The profile page.
    void ShowUser();
    void CopyUserId();
    void ChooseAvatar();
    // `result` 1: `path` was chosen.
    void OnAvatarChosen(int result, std::wstring path);
    void OnSave();

    // The number change, password and account pages.
    void ShowPhonePage();
    void OnOldCode();
    void OnNext();
    void OnNewCode();
    void OnBind();
    void OnPasswordCode();
    void OnSavePassword();
    void OnLogout();
    void OnSwitchAccount();
    void CheckPassword();

    const UserRecord& user() const { return user_; }
    const std::string& ticket() const { return ticket_; }
    bool has_password() const { return has_password_; }

    // The open-file dialog the avatar is chosen with (default: the desktop's chooser).
    static void SetFileDialog(std::shared_ptr<os::FileDialog> dialog);

private:
    // Sends the profile with `record`'s nickname and avatar; the window's record, the
    // account row and the current user take it once the service accepted it.
    // `avatar`: the update carries a newly uploaded avatar.
    void UpdateUser(const UserRecord& record, bool avatar = false);
    // Net thread, once the service accepted `record`: the account row and the current user
    // take it, then the window and the main window's header show it.
    void OnUpdateUser(const UserRecord& record, bool avatar);
    void SendCode(const std::string& mobile, const std::string& businessType);
    void CheckChangePhone(const std::string& code);
    void ChangePhone(const std::string& code, const std::string& mobile);
    void ModifyPassword(const std::string& phoneNumber, const std::string& password, const std::string& code);
    void OnPasswordModified();
    // Signs out through the owner once this window's own handlers have returned.
    void SignOut();

    // The countdown runs on one code button at a time; starting it on another first gives
    // the running one its text and enabled state back.
    void StartCountdown(ui::Button* button, ui::RichEdit* field);
    void StopCountdown();
    void CountdownTick(std::int64_t left);
    void ShowBox(const std::wstring& text);

    AccountWindowOwner* const owner_;
    ui::TabBox* tabbox_ = nullptr;
    ui::TabBox* tabbox_sub_ = nullptr;
    ui::RichEdit* rich_old_code_ = nullptr;
    ui::RichEdit* rich_new_phone_ = nullptr;
    ui::RichEdit* rich_new_code_ = nullptr;
    ui::RichEdit* rich_sms_code_ = nullptr;
    ui::RichEdit* rich_new_password_ = nullptr;
    ui::Button* btn_old_code_ = nullptr;
    ui::Button* btn_new_code_ = nullptr;
    ui::Button* btn_sms_code_ = nullptr;
    ResendCountdown countdown_;
    ui::Button* countdown_button_ = nullptr;
    UserRecord user_;
    ui::RichEdit* rich_nickname_ = nullptr;
    std::string ticket_;
    bool has_password_ = false;
    bool open_password_page_;
    // A chosen avatar is on its way to the store; "保存" with an unchanged nickname then
    // closes the window only once the avatar is saved with the profile.
    bool avatar_uploading_ = false;
    bool close_when_avatar_saved_ = false;
    // The service client's error texts while this window is open (a refused save, a failed
    // avatar): this window's own boxes, which hold it, not boxes of the main window under it.
    ErrorTextBox error_box_;
};

// What a failed avatar upload tells the user: "头像上传失败：" and the reason in a few words
// (the file cannot be read, the network, the credentials, the store).
std::wstring AvatarFailureText(const objstore::Error& error);

// The object key of an avatar: "files/image/<date>/<md5>.<ext>", the extension taken from
// the file name when it is made of letters and digits only, else empty.
std::string AvatarObjectKey(const std::filesystem::path& file, const std::string& md5, const std::string& date);

// A new information window owned by `owner`, centred on the screen; the main window is
// disabled while it is open. Null when it could not be created.
InfoForm* ShowInfoForm(AccountWindowOwner* owner, bool openPasswordPage);
